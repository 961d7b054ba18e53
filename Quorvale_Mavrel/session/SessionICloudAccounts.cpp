#include "Session.h"

std::shared_ptr<ICloudMail> Session::icloudAccount(const std::optional<QString> &user) const
{
    if (!user)
        return {};
    const auto found = std::find_if(m_icloudAccounts.cbegin(), m_icloudAccounts.cend(),
        [&](const std::shared_ptr<ICloudMail> &account) { return account->user().compare(*user, Qt::CaseInsensitive) == 0; });
    return found == m_icloudAccounts.cend() ? nullptr : *found;
}

QCoro::Task<Session::Mails> Session::icloudMails(Folder folder)
{
    const auto account = icloudAccount(folder.icloudUser());
    if (!account)
        throw IMAPClient::Failure(QStringLiteral("iCloud-account niet gevonden"));
    co_return co_await account->mails(folder, 50);
}

qint64 Session::icloudInboxUnread() const
{
    qint64 total = 0;
    for (const QList<Folder> &folders : m_icloudFolders) {
        const auto inbox = std::find_if(folders.cbegin(), folders.cend(), [](const Folder &each) { return each.kind == Folder::Kind::inbox; });
        if (inbox != folders.cend())
            total += m_icloudUnread.value(inbox->entries);
    }
    return total;
}
