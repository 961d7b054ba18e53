#pragma once

#include "model/Address.h"

#include <QWidget>

class Avatar;
class QLabel;

// One suggested address: the avatar, the name (the address when there is none) and under it
// the address. The whole row answers a click; it never takes the focus from the field.
class SuggestionRow : public QWidget {
    Q_OBJECT

public:
    explicit SuggestionRow(QWidget *parent = nullptr);

    void setAddress(const Address &address);
    const Address &address() const { return m_address; }
    void setHighlighted(bool highlighted);
    bool highlighted() const { return m_highlighted; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Address m_address;
    Avatar *m_avatar;
    QLabel *m_title;
    QLabel *m_detail;
    bool m_highlighted = false;
};
