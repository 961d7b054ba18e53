#pragma once

#include "model/Id.h"
#include "model/MailSummary.h"
#include "support/Date.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// The user's changes that the server has not confirmed long enough ago, laid over every fresh
// list: removed mails stay hidden where they were removed, read states stay as the user set
// them. A confirmed change stays in force for settleTime seconds; a failed one goes at once.
// Every operation takes the current time from its caller.
struct PendingChanges {
    struct Removal {
        QSet<QString> lists; // list keys the mails were removed from
        std::optional<Date> settled;
    };

    struct ReadState {
        bool unread = false;
        std::optional<Date> settled;
    };

    static constexpr double settleTime = 10.0;

    QHash<Id, Removal> removals;
    QHash<Id, ReadState> readStates;

    void remove(const QList<Id> &ids, const QSet<QString> &lists);
    void removalDone(const QList<Id> &ids, Date at);
    void removalFailed(const QList<Id> &ids);

    void setUnread(bool unread, const QList<Id> &ids);
    // Only entries that still hold the confirmed value are settled or withdrawn, so an older
    // action's outcome never touches a newer change.
    void readDone(bool unread, const QList<Id> &ids, Date at);
    void readFailed(bool unread, const QList<Id> &ids);

    bool isRemoved(const Id &id, const QSet<QString> &lists, Date at) const;
    QList<MailSummary> applied(const QList<MailSummary> &mails, const QSet<QString> &lists, Date at) const;

private:
    void purge(Date at);
};
