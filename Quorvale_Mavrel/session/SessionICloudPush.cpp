// What starts an iCloud refresh: the watchers' pushes, the poll and the reconnect.
#include "Session.h"

#include "async/Sleep.h"
#include "support/Logging.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto pushQuiet = 500ms;
constexpr auto pollInterval = 300s;

} // namespace

void Session::startICloudWatcher(const std::shared_ptr<ICloudMail> &account)
{
    const QString user = account->user();
    std::unique_ptr<ICloudWatcher> watcher = account->makeWatcher();
    std::unique_ptr<ICloudWatcher> &slot = icloudWatchers[user];
    if (slot)
        slot->stop();
    slot = std::move(watcher);
    // Called on the watcher's task: only hops to the event loop, and nowhere once the session
    // is gone.
    const QPointer<Session> self(this);
    slot->start([self, user] {
        if (!self)
            return;
        QMetaObject::invokeMethod(self.data(), [self, user] {
            if (self)
                self->icloudChanged(user);
        }, Qt::QueuedConnection);
    });
}

void Session::icloudChanged(const QString &user)
{
    if (const auto pending = icloudChangeTasks.constFind(user); pending != icloudChangeTasks.cend())
        pending->cancel();
    const CancelToken token;
    icloudChangeTasks.insert(user, token);
    startTask(&Session::pushedRefresh, user, token);
}

QCoro::Task<> Session::pushedRefresh(QString user, CancelToken token)
{
    const QPointer<Session> self(this);
    try {
        co_await Async::sleepFor(pushQuiet, token, clock());
    } catch (const CancelledError &) {
    }
    // Only the wait is cut short: a refresh that has begun runs to its end.
    if (!self || token.isCancelled())
        co_return;
    const std::shared_ptr<ICloudMail> account = icloudAccount(user);
    if (!account)
        co_return;
    qCInfo(logICloud, "icloud: change pushed");
    co_await refreshICloud(account, true);
}

void Session::startICloudPoll()
{
    const QPointer<Session> self(this);
    icloudPoll = clock().schedule(pollInterval, [self] {
        if (!self)
            return;
        self->startICloudPoll();
        self->startTask(&Session::pollICloud);
    });
}

QCoro::Task<> Session::pollICloud()
{
    const QPointer<Session> self(this);
    const Accounts accounts = m_icloudAccounts;
    for (const std::shared_ptr<ICloudMail> &account : accounts) {
        if (!self)
            co_return;
        if (!holdsICloudAccount(account))
            continue;
        if (m_icloudFolders.contains(account->user()))
            co_await refreshICloud(account, true);
        else
            co_await loadICloudFolders(account);
    }
}

void Session::reconnectICloud()
{
    for (const std::shared_ptr<ICloudMail> &account : std::as_const(m_icloudAccounts))
        startICloudWatcher(account);
    startTask(&Session::pollICloud);
}

void Session::stopICloudWatchers()
{
    for (const auto &[user, watcher] : icloudWatchers)
        watcher->stop();
    icloudWatchers.clear();
}
