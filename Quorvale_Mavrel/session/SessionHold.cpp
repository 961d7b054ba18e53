// Removals from the shown list: at once in the window, the cache and the counters; the server
// work queued at once or held for 10 s behind a notice that offers undo.
#include "Session.h"

#include "async/Sleep.h"
#include "support/Logging.h"

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto holdTime = 10s;

Session::Mails without(const Session::Mails &list, const Session::IdSet &ids)
{
    Session::Mails kept;
    kept.reserve(list.size());
    for (const MailSummary &each : list) {
        if (!ids.contains(each.id))
            kept.append(each);
    }
    return kept;
}

// "Gearchiveerd" for one mail, "3 mails gearchiveerd" for three.
QString removedText(qsizetype count, const QString &done)
{
    if (count == 1)
        return done;
    QString lowered = done;
    if (!lowered.isEmpty())
        lowered[0] = lowered.at(0).toLower();
    return QString::number(count) + QStringLiteral(" mails ") + lowered;
}

} // namespace

QList<Id> Session::idsOf(const Mails &mails)
{
    QList<Id> ids;
    ids.reserve(mails.size());
    for (const MailSummary &each : mails)
        ids.append(each.id);
    return ids;
}

const Session::Mails &Session::visibleList() const
{
    return m_searchResults ? *m_searchResults : m_mails;
}

Session::Mails Session::selectedMails() const
{
    Mails selected;
    for (const MailSummary &each : visibleList()) {
        if (m_selectedMailIDs.contains(each.id))
            selected.append(each);
    }
    return selected;
}

void Session::removeSelection(const QString &verb, const QString &label, const std::optional<QString> &done, bool final,
    ServerOperation server)
{
    const IdSet chosen = m_selectedMailIDs;
    removeMails(chosen, verb, label, done, final, server);
}

void Session::removeMails(const IdSet &chosen, const QString &verb, const QString &label, const std::optional<QString> &done,
    bool final, const ServerOperation &server)
{
    commitHeldAction();
    Mails selected;
    qsizetype first = -1;
    const Mails &visible = visibleList();
    for (qsizetype i = 0; i < visible.size(); ++i) {
        if (!chosen.contains(visible.at(i).id))
            continue;
        if (first < 0)
            first = i;
        selected.append(visible.at(i));
    }
    if (selected.isEmpty() || !m_selectedFolder)
        return;
    const Folder folder = *m_selectedFolder;
    const QList<Id> ids = idsOf(selected);
    const IdSet removed(ids.cbegin(), ids.cend());
    const std::optional<Folder> counted = m_searchResults ? std::nullopt : std::optional<Folder>(folder);

    pending.remove(ids, listKeys(folder));
    setMails(without(m_mails, removed));
    if (m_searchResults)
        setSearchResults(without(*m_searchResults, removed));
    cache.remove(removed);
    scheduleCacheSave();
    for (const MailSummary &each : std::as_const(selected)) {
        if (each.unread)
            adjustUnread(each, -1, counted);
    }

    const Mails &rest = visibleList();
    std::optional<Id> next;
    if (!rest.isEmpty())
        next = rest.at(std::min(first, rest.size() - 1)).id;
    pickedByMavrel = next;
    setSelectedMailIDs(next ? IdSet{*next} : IdSet());

    // With the sign-in the removal was made under, not the one a commit at logout finds.
    const Removal removal{selected, server, final, verb, folder, counted, label, currentSignIn()};
    if (!done) {
        enqueueRemoval(removal);
        return;
    }
    const QPointer<Session> self(this);
    HeldAction action;
    action.mails = selected;
    action.folder = folder;
    action.counted = counted;
    action.send = [self, removal] {
        if (self)
            self->enqueueRemoval(removal);
    };
    setHeld(action);

    const Notice notice{QUuid::createUuid(), removedText(selected.size(), *done), true};
    setNotice(notice);
    m_heldNotice = notice.id;
    const QUuid noticeId = notice.id;
    m_held->timer = Task::start([self, noticeId](CancelToken token) -> QCoro::Task<> {
        if (self)
            co_await self->holdTask(noticeId, token);
    }, this);
}

QCoro::Task<> Session::holdTask(QUuid notice, CancelToken token)
{
    const QPointer<Session> self(this);
    try {
        co_await Async::sleepFor(holdTime, token, clock());
    } catch (const CancelledError &) {
    }
    if (!self || token.isCancelled())
        co_return;
    if (m_notice && m_notice->id == notice)
        setNotice(std::nullopt);
    commitHeldAction();
}

Session::HeldAction Session::takeHeld()
{
    const HeldAction held = *m_held;
    setHeld(std::nullopt);
    if (held.timer)
        held.timer->cancel();
    return held;
}

void Session::commitHeldAction()
{
    if (!m_held)
        return;
    const HeldAction held = takeHeld();
    // Whatever ends the hold, its undo button must not stay behind to undo something else.
    if (m_heldNotice && m_notice && m_notice->id == *m_heldNotice)
        setNotice(std::nullopt);
    m_heldNotice.reset();
    if (held.send)
        held.send();
}

void Session::undoHeldAction()
{
    if (!m_held)
        return;
    const HeldAction held = takeHeld();
    m_heldNotice.reset();
    setNotice(std::nullopt);

    const QList<Id> ids = idsOf(held.mails);
    pending.removalFailed(ids);
    restore(held.mails, held.folder);
    for (const MailSummary &each : held.mails) {
        if (each.unread)
            adjustUnread(each, 1, held.counted);
    }
    if (m_selectedFolder == held.folder) {
        // A single mail given back counts as chosen by the application: undo marks nothing read.
        if (ids.size() == 1)
            pickedByMavrel = ids.first();
        setSelectedMailIDs(IdSet(ids.cbegin(), ids.cend()));
    }
    qCInfo(logSession, "undone: %lld mail", qlonglong(held.mails.size()));
}

void Session::restore(const Mails &mails, const Folder &folder)
{
    if (m_selectedFolder == folder)
        setMails(reinsert(m_mails, mails));
    if (m_searchResults)
        setSearchResults(reinsert(*m_searchResults, mails));
    cache.store(reinsert(cache.mailsFor(folder), mails), folder);
    scheduleCacheSave();
}

Session::Mails Session::reinsert(Mails list, const Mails &mails)
{
    QSet<Id> present;
    present.reserve(list.size());
    for (const MailSummary &each : std::as_const(list))
        present.insert(each.id);
    for (const MailSummary &each : mails) {
        if (!present.contains(each.id)) {
            present.insert(each.id);
            list.append(each);
        }
    }
    std::stable_sort(list.begin(), list.end(), [](const MailSummary &a, const MailSummary &b) { return a.received > b.received; });
    return list;
}

bool Session::canUndoSend() const
{
    return (m_undoable || m_pendingICloudSend) && !m_compose;
}

void Session::undo()
{
    const QPointer<Session> self(this);
    Async::spawn([self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        // Looked at again when the task runs: the hold may have ended meanwhile.
        if (self->held())
            self->undoHeldAction();
        else
            co_await self->undoSend();
    }, this);
}
