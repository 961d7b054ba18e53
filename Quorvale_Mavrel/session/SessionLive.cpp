// Tuta's live events: counters, reloads of touched lists, new mails shown at once and announced.
#include "Session.h"

#include "async/Sleep.h"
#include "platform/Notifier.h"
#include "support/Logging.h"

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr Clock::Duration firstReloadDelay = 300ms;
constexpr Clock::Duration secondReloadDelay = 2200ms; // a live push: the server may still be settling

bool containsAny(const QSet<Id> &ids, const Session::Mails &mails)
{
    return std::any_of(mails.cbegin(), mails.cend(), [&](const MailSummary &mail) { return ids.contains(mail.id); });
}

} // namespace

void Session::apply(const LiveUpdate &update)
{
    if (m_state != State::Kind::loggedIn || update.isEmpty())
        return;

    if (!update.unreadCounts.isEmpty()) {
        Counters merged = m_unread;
        for (auto counter = update.unreadCounts.cbegin(); counter != update.unreadCounts.cend(); ++counter)
            merged.insert(counter.key(), counter.value());
        setUnreadCounters(merged);
        updateBadge();
    }

    if (m_selectedFolder) {
        const Folder &shown = *m_selectedFolder;
        const auto touchesSource = [&] {
            const Folders all = sources(shown);
            return std::any_of(all.cbegin(), all.cend(), [&](const Folder &source) { return update.changedEntryLists.contains(source.entries); });
        };
        if (update.changedEntryLists.contains(shown.entries) || containsAny(update.changedMails, m_mails)
            || (shown.isUnified() && touchesSource()))
            reloadList(update.isLive);
    }

    if (m_selectedFolder && !m_searchResults) {
        QSet<QString> keys;
        if (m_selectedFolder->isUnified()) {
            for (const Folder &source : sources(*m_selectedFolder)) {
                if (!source.isICloud())
                    keys.insert(source.entries);
            }
        } else {
            keys.insert(m_selectedFolder->entries);
        }
        for (const Id &entry : update.newEntries) {
            if (!entry.isEmpty() && keys.contains(entry.first()))
                startTask(&Session::insertLiveMail, entry, m_selectedFolder);
        }
    }

    if (update.isLive) {
        const auto inbox = std::find_if(m_folders.cbegin(), m_folders.cend(), [](const Folder &folder) { return folder.kind == Folder::Kind::inbox; });
        if (inbox != m_folders.cend()) {
            for (const Id &entry : update.newEntries) {
                if (!entry.isEmpty() && entry.first() == inbox->entries)
                    startTask(&Session::announceNewMail, entry);
            }
        }
    }

    qCInfo(logSession, "live: %lld lists, %lld mails, %lld new, %lld counters", qlonglong(update.changedEntryLists.size()),
        qlonglong(update.changedMails.size()), qlonglong(update.newEntries.size()), qlonglong(update.unreadCounts.size()));
}

QCoro::Task<> Session::insertLiveMail(Id entry, std::optional<Folder> shown)
{
    const QPointer<Session> self(this);
    const quint64 generation = m_signInGeneration;
    std::optional<MailSummary> found;
    try {
        found = co_await mail->mail(entry);
    } catch (...) {
        co_return; // the same batch has scheduled a reload of the list
    }
    if (!self || !found || !shown || generation != m_signInGeneration || m_selectedFolder != shown)
        co_return;
    const bool listed = std::any_of(m_mails.cbegin(), m_mails.cend(), [&](const MailSummary &each) { return each.id == found->id; });
    if (listed || pending.isRemoved(found->id, listKeys(*shown), now()))
        co_return;
    if (shown->kind == Folder::Kind::inbox && m_feed.belongsInFeed(*found))
        co_return;
    insert(*found, *shown);
}

void Session::insert(const MailSummary &mail, const Folder &folder)
{
    Mails list = m_mails;
    // Mails of the same time stay above the newcomer.
    const auto position = std::find_if(list.begin(), list.end(), [&](const MailSummary &each) { return each.received < mail.received; });
    list.insert(position, mail);
    setMails(list);
    cache.store(m_mails, folder);
    scheduleFetchAhead();
    scheduleCacheSave();
    qCInfo(logSession, "live: 1 mail added to the list");
}

QCoro::Task<> Session::announceNewMail(Id entry)
{
    const QPointer<Session> self(this);
    const quint64 generation = m_signInGeneration;
    std::optional<MailSummary> found;
    try {
        found = co_await mail->mail(entry);
    } catch (...) {
        co_return;
    }
    if (!self || !found || generation != m_signInGeneration)
        co_return;
    if (m_feed.belongsInFeed(*found)) {
        const Mails newsletter{*found};
        co_await fileTutaNewsletters(newsletter);
    } else if (found->unread) {
        notifier->post(*found);
        co_await prefetch(*found);
    }
}

void Session::reloadList(bool again)
{
    if (m_reloadTask)
        m_reloadTask->cancel();
    const QPointer<Session> self(this);
    setReloadTask(Task::start([self, again](CancelToken token) -> QCoro::Task<> {
        if (self)
            co_await self->reloadAfterDelay(again, token);
    }, this));
}

QCoro::Task<> Session::reloadAfterDelay(bool again, CancelToken token)
{
    const QPointer<Session> self(this);
    for (int load = 0; load < (again ? 2 : 1); ++load) {
        try {
            co_await Async::sleepFor(load == 0 ? firstReloadDelay : secondReloadDelay, token, clock());
        } catch (const CancelledError &) {
        }
        if (!self || token.isCancelled())
            co_return;
        co_await loadList();
        if (!self)
            co_return;
    }
}
