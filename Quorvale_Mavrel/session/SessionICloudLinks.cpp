// Opening an iCloud mail link, and an account's own named folders ("Nieuwsbrieven", "Later").
#include "Session.h"

#include "ErrorText.h"
#include "support/Logging.h"

#include <QPointer>

void Session::openICloudLink(const MailLink::ICloudTarget &target, const QUrl &url)
{
    const std::shared_ptr<ICloudMail> account = icloudAccount(target.user);
    if (m_state.kind != State::Kind::loggedIn || !account || !m_icloudFolders.contains(account->user())) {
        // Taken up again when the account's folders or the Tuta folders load.
        setPendingURL(url);
        return;
    }
    const Folders folders = m_icloudFolders.value(account->user());
    const QPointer<Session> self(this);
    Async::spawn([self, account, target, folders]() -> QCoro::Task<> {
        if (self)
            co_await self->openICloudMail(account, target, folders);
    }, this, logICloud);
}

QCoro::Task<> Session::openICloudMail(std::shared_ptr<ICloudMail> account, MailLink::ICloudTarget target, Folders folders)
{
    const QPointer<Session> self(this);
    std::optional<ICloudMail::Found> found;
    try {
        found = co_await account->find(target, folders);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!self)
            co_return;
        showNotice(QStringLiteral("Deze mail kon niet geopend worden"));
        qCCritical(logICloud, "open icloud link failed: %s", qUtf8Printable(errorText(error)));
        co_return;
    }
    if (!self)
        co_return;
    if (!found) {
        showNotice(QStringLiteral("Deze mail bestaat niet meer"));
        co_return;
    }
    setPendingMail(found->mail);
    if (m_selectedFolder == found->folder)
        co_await loadList();
    else
        selectFolder(found->folder);
}

QCoro::Task<Folder> Session::ensureICloudFolder(QString name, std::shared_ptr<ICloudMail> account)
{
    const QPointer<Session> self(this);
    const Folder folder = co_await account->ownFolder(name);
    if (!self)
        throw CancelledError();
    // A removed account's folder list stays gone.
    const QString user = account->user();
    if (!m_icloudAccounts.contains(account))
        co_return folder;
    Folders known = m_icloudFolders.value(user);
    if (known.contains(folder))
        co_return folder;
    known.append(folder);
    FolderLists lists = m_icloudFolders;
    lists.insert(user, Folder::sorted(known));
    setICloudFolders(lists);
    co_return folder;
}
