// The session's iCloud accounts: loaded from the keychain at start, added after a verified
// login, removed with everything kept for them.
#include "Session.h"

#include "model/BodyStore.h"
#include "support/DescribedError.h"
#include "support/Logging.h"

#include <QScopeGuard>

namespace {

const QString appPasswordHint = QStringLiteral("Inloggen mislukt. Gebruik een app-specifiek wachtwoord, niet je Apple-wachtwoord.");

} // namespace

std::shared_ptr<ICloudMail> Session::makeICloudAccount(const QString &user, const QString &password) const
{
    ICloudMail::Timings timings;
    timings.clock = &clock();
    timings.watcher.clock = &clock();
    return std::make_shared<ICloudMail>(user, password, m_environment.icloudServer, timings);
}

bool Session::holdsICloudAccount(const std::shared_ptr<ICloudMail> &account) const
{
    return m_icloudAccounts.contains(account);
}

const QList<QSslCertificate> &Session::trustedCertificates() const
{
    return m_environment.icloudServer.caCertificates;
}

void Session::startICloud()
{
    if (!m_icloudAccounts.isEmpty())
        return;
    Accounts accounts;
    for (const Keychain::ICloudAccount &stored : m_keychain.icloudAccounts())
        accounts.append(makeICloudAccount(stored.user, stored.password));
    setICloudAccounts(accounts);

    // The list restored from the cache is reloaded first; each account's folders wait for it.
    std::optional<Task> listReload;
    if (!accounts.isEmpty() && m_selectedFolder && (m_selectedFolder->isICloud() || m_selectedFolder->isUnified())) {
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
        startICloudWatcher(account);
    }
    startICloudPoll();
}

QCoro::Task<std::optional<QString>> Session::addICloudAccount(QString user, QString password)
{
    // Checked before the first await, and the address held until the add ends, so that a
    // second add of it never makes a second account.
    const QString key = user.toLower();
    if (icloudAccount(user) || m_icloudAdding.contains(key))
        co_return QStringLiteral("Dit account staat er al.");
    m_icloudAdding.insert(key);
    const QPointer<Session> self(this);
    const auto release = qScopeGuard([self, key] {
        if (self)
            self->m_icloudAdding.remove(key);
    });

    password.remove(u' ');
    const std::shared_ptr<ICloudMail> account = makeICloudAccount(user, password);
    std::optional<QString> failure;
    try {
        co_await account->verify();
    } catch (const DescribedError &error) {
        failure = error.description();
    }
    if (!self)
        co_return std::nullopt;
    if (failure) {
        qCWarning(logICloud, "icloud login failed: %s", qUtf8Printable(*failure));
        if (failure->contains(QLatin1String("AUTHENTICATIONFAILED")) || failure->contains(QLatin1String("LOGIN")))
            co_return appPasswordHint;
        co_return QStringLiteral("Geen verbinding met iCloud: ") + *failure;
    }

    m_keychain.saveICloud(user, password);
    setICloudAccounts(m_icloudAccounts + Accounts{account});
    co_await loadICloudFolders(account);
    // Removed while its folders loaded: nothing more is started for it.
    if (self && holdsICloudAccount(account)) {
        startICloudWatcher(account);
        startICloudPoll();
    }
    co_return std::nullopt;
}

QCoro::Task<> Session::removeICloudAccount(QString user)
{
    const std::shared_ptr<ICloudMail> account = icloudAccount(user);
    if (!account)
        co_return;
    const QPointer<Session> self(this);
    co_await account->close();
    if (!self || !holdsICloudAccount(account))
        co_return;
    const QString stored = account->user();

    if (const auto watcher = icloudWatchers.find(stored); watcher != icloudWatchers.end()) {
        watcher->second->stop();
        icloudWatchers.erase(watcher);
    }
    Accounts left = m_icloudAccounts;
    left.removeAll(account);
    setICloudAccounts(left);
    m_keychain.delete_(Keychain::icloudAccountName(user));

    if (m_selectedFolder) {
        const bool ownFolder = m_selectedFolder->icloudUser() == stored;
        if (ownFolder || (m_selectedFolder->isUnified() && left.isEmpty())) {
            const auto inbox = std::find_if(m_folders.cbegin(), m_folders.cend(), [](const Folder &each) { return each.kind == Folder::Kind::inbox; });
            selectFolder(inbox == m_folders.cend() ? std::nullopt : std::optional<Folder>(*inbox));
        }
    }

    const QString keyPrefix = ICloudMail::idPrefix() + stored + u'/';
    Counters counters = m_icloudUnread;
    counters.removeIf([&](const Counters::iterator &each) { return each.key().startsWith(keyPrefix); });
    setICloudUnread(counters);
    FolderLists folders = m_icloudFolders;
    folders.remove(stored);
    setICloudFolders(folders);
    Texts errors = m_icloudErrors;
    errors.remove(stored);
    setICloudErrors(errors);
    icloudSeenUID.remove(stored);

    cache.forgetICloud(stored);
    saveCache();
    co_await bodies->forget(stored);
    if (!self)
        co_return;
    if (m_icloudAccounts.isEmpty())
        icloudPoll.reset();
    updateBadge();
}
