#pragma once

#include "model/Id.h"

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>

// One batch of changes that the web client's event controller reported, reduced to what the
// session acts on.
struct LiveUpdate {
    QSet<QString> changedEntryLists; // entry-list ids of folders whose entries changed
    QSet<Id> changedMails;
    QList<Id> newEntries; // created mail-set entries, in update order
    QHash<QString, qint64> unreadCounts; // by counter id
    bool isLive = true;

    // `newEntries` is not looked at: every new entry also marks its list as changed.
    bool isEmpty() const { return changedEntryLists.isEmpty() && changedMails.isEmpty() && unreadCounts.isEmpty(); }

    // From the arguments of eventController "onEntityUpdatesReceived": [updates, batch id, isLive].
    static LiveUpdate entityUpdates(const QJsonValue &args);
    // From the arguments of eventController "onCountersUpdateReceived": [{counterValues}].
    static LiveUpdate counters(const QJsonValue &args);

    bool operator==(const LiveUpdate &) const = default;
};
