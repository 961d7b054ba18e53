#pragma once

#include "model/MailSummary.h"
#include "ui/MailRow.h"

#include <QAbstractListModel>
#include <QHash>
#include <QStringList>

class Session;

// The mails shown in the list column: the search results while there are any, else the
// selected folder's list. A new list is laid over the old one as row removals, insertions,
// moves and changes keyed by the mail's id, so the view keeps its selection, current row and
// scroll position; only a list that shares almost nothing with the old one resets.
class MailListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1, UnreadRole, SnoozedRole };

    explicit MailListModel(Session &session, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const QList<MailSummary> &mails() const { return m_mails; }
    // The row of a mail, or -1.
    int row(const Id &id) const;
    // The rows of these mails that are listed, ascending. A few are found by a plain walk, so a
    // fresh list needs no index to show its selection.
    QList<int> rows(const QSet<Id> &ids) const;
    // What the delegate paints for a row.
    MailRow mailRow(int row) const;
    const MailSummary &mailAt(int row) const { return m_mails.at(row); }
    std::optional<Date> snoozedUntil(const Id &id) const;
    std::optional<QColor> accountColor(const MailSummary &mail) const;
    bool hasSnoozedRows() const { return m_snoozedShown > 0; }

    // Lays `mails` over the shown list.
    void apply(QList<MailSummary> mails);
    // Repaints the rows of this lower-cased sender address.
    void senderChanged(const QString &key);

    // Whether the last apply() reset the model (for the benchmark and tests).
    bool lastApplyReset() const { return m_lastReset; }

signals:
    // Before and after the rows change, so the view keeps its selection out of the session.
    void aboutToApply();
    void applied();

private:
    void reload();
    void readSnoozes();
    void readAccounts();
    void countSnoozedShown();
    bool patch(const QList<MailSummary> &mails);
    void reset(QList<MailSummary> mails);

    Session &m_session;
    QList<MailSummary> m_mails;
    mutable QHash<Id, int> m_rows; // filled on demand, emptied on every change
    QHash<Id, Date> m_snoozed;
    int m_snoozedShown = 0;
    bool m_unified = false;
    QStringList m_accounts; // iCloud users in their order
    bool m_lastReset = false;
};
