#pragma once

#include <QWidget>

class QToolButton;

// One attachment of the message being written: a paperclip and the name on a capsule, with a
// remove button for a file the user attached (a forwarded attachment has none).
class ComposeChip : public QWidget {
    Q_OBJECT

public:
    ComposeChip(const QString &name, bool removable, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    QToolButton *removeButton() const { return m_remove; }

signals:
    void removeClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QToolButton *m_remove = nullptr;
};
