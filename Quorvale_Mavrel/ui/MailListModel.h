#pragma once

#include "model/MailSummary.h"

#include <QAbstractListModel>

class Session;

// The mails shown in the list column: the search results while there are any, else the
// selected folder's list. One row per mail; the id of a row's mail is under `IdRole`.
class MailListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1, UnreadRole };

    explicit MailListModel(Session &session, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const QList<MailSummary> &mails() const { return m_mails; }
    // The row of a mail, or -1.
    int row(const Id &id) const;

private:
    void reload();

    Session &m_session;
    QList<MailSummary> m_mails;
};
