#include "model/PendingChanges.h"

namespace {

bool isInForce(const std::optional<Date> &settled, Date at)
{
    // A confirmation later than `at` (a clock set back) keeps the entry in force.
    return !settled || at.secondsSince(*settled) < PendingChanges::settleTime;
}

} // namespace

void PendingChanges::remove(const QList<Id> &ids, const QSet<QString> &lists)
{
    for (const Id &id : ids)
        removals.insert(id, Removal{lists, std::nullopt});
}

void PendingChanges::removalDone(const QList<Id> &ids, Date at)
{
    purge(at);
    for (const Id &id : ids) {
        auto it = removals.find(id);
        if (it != removals.end())
            it->settled = at;
    }
}

void PendingChanges::removalFailed(const QList<Id> &ids)
{
    for (const Id &id : ids)
        removals.remove(id);
}

void PendingChanges::setUnread(bool unread, const QList<Id> &ids)
{
    for (const Id &id : ids)
        readStates.insert(id, ReadState{unread, std::nullopt});
}

void PendingChanges::readDone(bool unread, const QList<Id> &ids, Date at)
{
    purge(at);
    for (const Id &id : ids) {
        auto it = readStates.find(id);
        if (it != readStates.end() && it->unread == unread)
            it->settled = at;
    }
}

void PendingChanges::readFailed(bool unread, const QList<Id> &ids)
{
    for (const Id &id : ids) {
        auto it = readStates.find(id);
        if (it != readStates.end() && it->unread == unread)
            readStates.erase(it);
    }
}

bool PendingChanges::isRemoved(const Id &id, const QSet<QString> &lists, Date at) const
{
    const auto it = removals.constFind(id);
    return it != removals.constEnd() && it->lists.intersects(lists) && isInForce(it->settled, at);
}

QList<MailSummary> PendingChanges::applied(const QList<MailSummary> &mails, const QSet<QString> &lists, Date at) const
{
    QList<MailSummary> result;
    result.reserve(mails.size());
    for (const MailSummary &mail : mails) {
        if (isRemoved(mail.id, lists, at))
            continue;
        const auto state = readStates.constFind(mail.id);
        const bool overridden = state != readStates.constEnd() && isInForce(state->settled, at);
        result.append(overridden ? mail.with(state->unread) : mail);
    }
    return result;
}

void PendingChanges::purge(Date at)
{
    const auto expired = [&](const auto &entry) { return entry.value().settled && at.secondsSince(*entry.value().settled) >= settleTime; };
    removals.removeIf(expired);
    readStates.removeIf(expired);
}
