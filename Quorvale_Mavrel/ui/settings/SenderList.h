#pragma once

#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>

class QPushButton;
class QVBoxLayout;

// The senders of one newsletter rule, one row each in plain string order, right-aligned: the
// address and a button that takes it out of the rule.
class SenderList : public QWidget {
    Q_OBJECT

public:
    explicit SenderList(QWidget *parent = nullptr);

    void display(const QSet<QString> &senders);
    const QStringList &shown() const { return m_shown; }
    // The remove button of a shown address.
    QPushButton *removeButton(const QString &address) const;

signals:
    void removeRequested(const QString &address);

private:
    QVBoxLayout *m_rows;
    QStringList m_shown;
};
