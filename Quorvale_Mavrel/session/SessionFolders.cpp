#include "Session.h"

#include "ErrorText.h"
#include "LocalFeed.h"
#include "feed/FeedServer.h"
#include "model/Mailto.h"
#include "support/Logging.h"

#include <QPointer>

namespace {

const Folder *firstInbox(const Session::Folders &folders)
{
    const auto found = std::find_if(folders.cbegin(), folders.cend(), [](const Folder &each) { return each.kind == Folder::Kind::inbox; });
    return found == folders.cend() ? nullptr : &*found;
}

bool isTutaFolder(const Folder &folder)
{
    return !folder.isICloud() && !folder.isUnified();
}

} // namespace

QCoro::Task<> Session::loadFolders()
{
    const QPointer<Session> self(this);
    qCInfo(logSession, "loading folders");
    // A restored Tuta or unified list loads while the folders are asked for.
    std::optional<Task> early;
    if (m_selectedFolder && !m_selectedFolder->isICloud()) {
        early = Task::start([self](CancelToken) -> QCoro::Task<> {
            if (self)
                co_await self->loadList();
        }, this);
    }
    // Notification permission needs no asking on a Linux desktop.

    const quint64 generation = m_signInGeneration;
    Folders loaded;
    std::exception_ptr failure;
    try {
        loaded = co_await mail->folders();
    } catch (...) {
        failure = std::current_exception();
    }
    // Folders of a sign-in that has ended meanwhile go nowhere.
    if (!self || generation != m_signInGeneration)
        co_return;
    if (failure) {
        setListError(QStringLiteral("Mappen konden niet geladen worden: ") + message(failure));
        qCCritical(logSession, "folders failed: %s", qUtf8Printable(errorText(failure)));
        co_return;
    }

    setFolders(std::move(loaded));
    updateBadge();
    qCInfo(logSession, "folders: %lld", static_cast<long long>(m_folders.size()));
    launch->lap(QStringLiteral("folders"));
    if (m_pendingURL) {
        const QUrl url = *m_pendingURL;
        setPendingURL(std::nullopt);
        open(url);
    }
    startFeedServer();
    startICloud();
    if (m_selectedFolder && isTutaFolder(*m_selectedFolder) && !m_folders.contains(*m_selectedFolder)) {
        setListError(std::nullopt);
        selectFolder(std::nullopt);
    }

    if (m_selectedFolder) {
        if (early)
            co_await early->wait();
        else
            co_await loadList();
        if (!self)
            co_return;
        if (m_selectedMailIDs.size() == 1 && m_detailsFor != *m_selectedMailIDs.begin()) {
            co_await openSelectedMail();
            if (!self)
                co_return;
        }
        scheduleCacheSave();
        co_return;
    }
    const Folder *inbox = firstInbox(m_folders);
    selectFolder(inbox ? std::optional<Folder>(*inbox) : std::nullopt);
    scheduleCacheSave();
}

void Session::open(const QUrl &url)
{
    if (url.scheme().toLower() == QLatin1String("mailto")) {
        if (canCompose())
            setCompose(Mailto::compose(url));
        else
            setPendingURL(url);
        return;
    }
    if (const auto target = MailLink::icloudTarget(url)) {
        openICloudLink(*target, url);
        return;
    }
    if (const auto mailId = MailLink::mailId(url)) {
        if (m_state == State::Kind::loggedIn && !m_folders.isEmpty())
            startTask(&Session::openMailLink, *mailId);
        else
            setPendingURL(url);
    }
}

void Session::startFeedServer()
{
    if (feedServer)
        return;
    try {
        auto server = std::make_unique<FeedServer>(std::make_shared<LocalFeed>(this), m_environment.feedEndpointFile);
        server->start();
        feedServer = std::move(server);
        qCInfo(logSession, "feed server started");
    } catch (const DescribedError &error) {
        // Dropped: the next folder load tries again.
        qCCritical(logSession, "feed server: %s", qUtf8Printable(error.description()));
    }
}

QCoro::Task<> Session::mergeDuplicateFolders()
{
    const QPointer<Session> self(this);
    const quint64 generation = m_signInGeneration;
    const QStringList names{Feed::folderName(), SnoozeStore::folderName()};
    Folders reloaded;
    try {
        const qint64 merged = co_await mail->mergeDuplicates(names);
        if (merged < 1)
            co_return;
        qCInfo(logSession, "merged %lld duplicate folders", static_cast<long long>(merged));
        reloaded = co_await mail->folders();
    } catch (const DescribedError &error) {
        qCCritical(logSession, "merge duplicates failed: %s", qUtf8Printable(error.description()));
        co_return;
    }
    if (!self || generation != m_signInGeneration)
        co_return;
    setFolders(std::move(reloaded));
    if (!m_selectedFolder || !isTutaFolder(*m_selectedFolder) || m_folders.contains(*m_selectedFolder))
        co_return;
    const auto feed = std::find_if(m_folders.cbegin(), m_folders.cend(), [](const Folder &each) { return each.isFeed(); });
    const Folder *inbox = firstInbox(m_folders);
    if (feed != m_folders.cend())
        selectFolder(*feed);
    else
        selectFolder(inbox ? std::optional<Folder>(*inbox) : std::nullopt);
}

void Session::showMovePalette()
{
    if (!canActOnSelection() || moveTargets().isEmpty())
        return;
    setPaletteMovesOnly(true);
    setShowingPalette(true);
}
