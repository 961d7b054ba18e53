#pragma once

#include <QWidget>

// The sender's round initial in the mail header, until the shared avatar takes its place.
class AvatarPlaceholder : public QWidget {
    Q_OBJECT

public:
    explicit AvatarPlaceholder(int diameter, QWidget *parent = nullptr);

    void setSender(const QString &name, const QString &address);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_initial;
    QColor m_colour;
};
