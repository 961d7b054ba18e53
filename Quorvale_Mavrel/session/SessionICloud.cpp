#include "Session.h"

#include "support/Logging.h"

void Session::startICloud()
{
    if (!m_icloudAccounts.isEmpty())
        return;
    Accounts accounts;
    for (const Keychain::ICloudAccount &stored : m_keychain.icloudAccounts()) {
        ICloudMail::Timings timings;
        timings.clock = &clock();
        timings.watcher.clock = &clock();
        timings.watcher.caCertificates = m_environment.icloudServer.caCertificates;
        accounts.append(std::make_shared<ICloudMail>(stored.user, stored.password, m_environment.icloudServer, timings));
    }
    if (accounts.isEmpty())
        return;
    setICloudAccounts(accounts);

    // The list restored from the cache is reloaded first; each account's folders wait for it.
    std::optional<Task> listReload;
    if (m_selectedFolder && (m_selectedFolder->isICloud() || m_selectedFolder->isUnified())) {
        const QPointer<Session> self(this);
        listReload = Task::start([self](CancelToken) -> QCoro::Task<> {
            if (self)
                co_await self->loadList();
        }, this);
    }
    for (const std::shared_ptr<ICloudMail> &account : std::as_const(accounts)) {
        const QPointer<Session> self(this);
        Async::spawn([self, account, listReload]() -> QCoro::Task<> {
            if (listReload)
                co_await listReload->wait();
            if (self)
                co_await self->loadICloudFolders(account);
        }, this, logICloud);
    }
}

QCoro::Task<> Session::loadICloudFolders(std::shared_ptr<ICloudMail> account)
{
    if (m_isOffline)
        co_return;
    const QPointer<Session> self(this);
    const QString user = account->user();
    std::optional<QString> failure;
    Folders folders;
    try {
        folders = Folder::sorted(co_await account->folders());
    } catch (const DescribedError &error) {
        failure = error.description();
    }
    if (!self)
        co_return;
    if (failure) {
        noteICloudFailure(user, *failure, "icloud folders failed: %s");
        co_return;
    }
    FolderLists known = m_icloudFolders;
    known.insert(user, folders);
    setICloudFolders(known);
    qCInfo(logICloud, "icloud folders: %lld", qlonglong(folders.size()));
    co_await refreshICloudCounts(account);
}

QCoro::Task<> Session::refreshICloudCounts(std::shared_ptr<ICloudMail> account)
{
    const QString user = account->user();
    const Folders folders = m_icloudFolders.value(user);
    if (m_isOffline || folders.isEmpty())
        co_return;
    const QPointer<Session> self(this);
    std::optional<QString> failure;
    QHash<QString, qint64> counts;
    try {
        counts = co_await account->unreadCounts(folders);
    } catch (const DescribedError &error) {
        failure = error.description();
    }
    if (!self)
        co_return;
    if (failure) {
        noteICloudFailure(user, *failure, "icloud poll failed: %s");
        co_return;
    }
    Counters merged = m_icloudUnread;
    for (auto count = counts.cbegin(); count != counts.cend(); ++count)
        merged.insert(count.key(), count.value());
    setICloudUnread(merged);
    Texts errors = m_icloudErrors;
    errors.remove(user);
    setICloudErrors(errors);
    updateBadge();
}

void Session::noteICloudFailure(const QString &user, const QString &text, const char *logFormat)
{
    Texts errors = m_icloudErrors;
    errors.insert(user, text);
    setICloudErrors(errors);
    qCWarning(logICloud, logFormat, qUtf8Printable(text));
}

void Session::reconnectICloud()
{
}

void Session::stopICloudWatchers()
{
    for (const std::shared_ptr<ICloudWatcher> &watcher : std::as_const(icloudWatchers))
        watcher->stop();
    icloudWatchers.clear();
}
