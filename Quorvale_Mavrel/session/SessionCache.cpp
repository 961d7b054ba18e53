#include "Session.h"

#include "async/Sleep.h"
#include "platform/Badge.h"
#include "support/Crypto.h"
#include "support/Files.h"
#include "support/Logging.h"

#include <QFile>
#include <QPointer>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto cacheSaveDelay = 2s;

// A Tuta folder's counter stands under its element id, the second part of its id.
QString counterKey(const Folder &folder)
{
    return folder.id.size() >= 2 ? folder.id.at(1) : QString();
}

// The counters with the one under `key` moved by `by`, never below 0; nothing when there is no
// counter under `key`, since none is made up locally.
std::optional<Session::Counters> adjusted(Session::Counters counters, const QString &key, qint64 by)
{
    const auto counter = counters.find(key);
    if (counter == counters.end())
        return std::nullopt;
    *counter = std::max<qint64>(0, *counter + by);
    return counters;
}

} // namespace

void Session::openCache()
{
    QFile file(cacheFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray sealed = file.readAll();
    try {
        cache = MailCache::open(sealed, cacheKey);
    } catch (const DescribedError &) {
        // Another key or damaged bytes: start empty; the next save replaces the file.
        return;
    }

    if (hasSavedSession) {
        setFolders(cache.folders);
        setUnreadCounters(cache.unread);
    } else if (m_savedSessionKnown) {
        cache.forgetTuta();
        forgetStoredTutaMails();
    }
    // With the saved session unreadable, nothing of Tuta is shown, but nothing of it is forgotten
    // either: a later start that reads the session finds its lists and mails again.
    setICloudFolders(cache.icloudFolders);
    setICloudUnread(cache.icloudUnread);
    if (hasSavedSession || (cache.selectedFolder && cache.selectedFolder->isICloud()))
        selectFolder(cache.selectedFolder);
    if (m_selectedFolder)
        setMails(cache.mailsFor(*m_selectedFolder));

    if (cache.selectedMail) {
        const auto found = std::find_if(m_mails.cbegin(), m_mails.cend(), [&](const MailSummary &each) { return each.id == *cache.selectedMail; });
        if (found != m_mails.cend() && !found->unread) {
            setSelectedMailIDs(IdSet{found->id});
            startTask(&Session::openSelectedMail);
        }
    }
    wantsSelection = true;
    selectWantedMail();
    updateBadge();
    qCInfo(logSession, "cache: %lld folders", static_cast<long long>(cache.mails.size()));
    launch->lap(QStringLiteral("cache"));
}

void Session::saveCache()
{
    const bool loggedIn = m_state == State::Kind::loggedIn;
    if (loggedIn) {
        cache.folders = m_folders;
        cache.unread = m_unread;
    }
    cache.icloudFolders = m_icloudFolders;
    cache.icloudUnread = m_icloudUnread;
    cache.selectedFolder = m_selectedFolder;
    cache.selectedMail = m_selectedMailIDs.size() == 1 ? std::optional<Id>(*m_selectedMailIDs.begin()) : std::nullopt;
    if (m_selectedFolder && !m_searchResults && !isLoadingList() && (m_selectedFolder->isICloud() || loggedIn))
        cache.store(m_mails, *m_selectedFolder);
    // A key held for this run only would seal a file that no later start can open, in place of
    // one sealed with the stored key.
    if (!m_cacheKeyStored)
        return;
    try {
        cache.save(cacheFile, cacheKey);
    } catch (const DescribedError &error) {
        qCCritical(logSession, "cache save failed: %s", qUtf8Printable(error.description()));
    }
}

void Session::scheduleCacheSave()
{
    if (cacheSaveTask)
        cacheSaveTask->cancel();
    const QPointer<Session> self(this);
    cacheSaveTask = Task::start([self](CancelToken token) -> QCoro::Task<> {
        if (self)
            co_await self->saveCacheAfterDelay(token);
    }, this);
}

QCoro::Task<> Session::saveCacheAfterDelay(CancelToken token)
{
    const QPointer<Session> self(this);
    try {
        co_await Async::sleepFor(cacheSaveDelay, token, clock());
    } catch (const CancelledError &) {
    }
    if (!self || token.isCancelled())
        co_return;
    saveCache();
}

void Session::updateBadge()
{
    const auto inbox = std::find_if(m_folders.cbegin(), m_folders.cend(), [](const Folder &each) { return each.kind == Folder::Kind::inbox; });
    const qint64 tuta = inbox == m_folders.cend() ? 0 : m_unread.value(counterKey(*inbox));
    const qint64 total = tuta + icloudInboxUnread();
    badge().setLabel(total >= 1 ? std::optional<QString>(QString::number(total)) : std::nullopt);
    scheduleCacheSave();
}

void Session::adjustUnread(const MailSummary &mail, qint64 by, const std::optional<Folder> &countedIn)
{
    if (const auto ref = ICloudMail::parse(mail.id)) {
        if (auto counters = adjusted(m_icloudUnread, ICloudMail::idPrefix() + ref->user + u'/' + ref->folder, by)) {
            setICloudUnread(std::move(*counters));
            updateBadge();
        }
        return;
    }
    if (!countedIn)
        return;
    std::optional<Folder> counted = countedIn;
    if (countedIn->isUnified()) {
        const Folders all = sources(*countedIn);
        const auto tuta = std::find_if(all.cbegin(), all.cend(), [](const Folder &each) { return !each.isICloud(); });
        counted = tuta == all.cend() ? std::nullopt : std::optional<Folder>(*tuta);
    }
    if (!counted)
        return;
    if (auto counters = adjusted(m_unread, counterKey(*counted), by)) {
        setUnreadCounters(std::move(*counters));
        updateBadge();
    }
}

qint64 Session::unreadCount(const Folder &folder) const
{
    if (folder.isUnified()) {
        qint64 sum = 0;
        for (const Folder &source : sources(folder))
            sum += unreadCount(source);
        return sum;
    }
    if (folder.isICloud())
        return m_icloudUnread.value(folder.entries);
    return m_unread.value(counterKey(folder));
}
