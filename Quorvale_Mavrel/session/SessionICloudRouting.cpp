// Which iCloud account and folders a mail, a folder or the selection belong to.
#include "Session.h"

#include <algorithm>

namespace {

std::optional<Folder> firstOfKind(const QList<Folder> &folders, Folder::Kind kind)
{
    const auto found = std::find_if(folders.cbegin(), folders.cend(), [&](const Folder &each) { return each.kind == kind; });
    return found == folders.cend() ? std::nullopt : std::optional<Folder>(*found);
}

} // namespace

std::shared_ptr<ICloudMail> Session::icloudAccount(const std::optional<QString> &user) const
{
    if (!user)
        return {};
    const auto found = std::find_if(m_icloudAccounts.cbegin(), m_icloudAccounts.cend(),
        [&](const std::shared_ptr<ICloudMail> &account) { return account->user().compare(*user, Qt::CaseInsensitive) == 0; });
    return found == m_icloudAccounts.cend() ? nullptr : *found;
}

std::shared_ptr<ICloudMail> Session::icloudAccountOf(const MailSummary &mail) const
{
    const auto ref = ICloudMail::parse(mail.id);
    return ref ? icloudAccount(ref->user) : nullptr;
}

Session::Folders Session::icloudFoldersOfUser(const std::optional<QString> &user) const
{
    if (!user)
        return {};
    for (auto known = m_icloudFolders.cbegin(); known != m_icloudFolders.cend(); ++known) {
        if (known.key().compare(*user, Qt::CaseInsensitive) == 0)
            return known.value();
    }
    return {};
}

Session::Folders Session::icloudFoldersOfMail(const Id &mailId) const
{
    const auto ref = ICloudMail::parse(mailId);
    return ref ? icloudFoldersOfUser(ref->user) : Folders();
}

std::optional<Folder> Session::icloudArchive(const MailSummary &mail) const
{
    return firstOfKind(icloudFoldersOfMail(mail.id), Folder::Kind::archive);
}

std::optional<Folder> Session::icloudTrash(const MailSummary &mail) const
{
    return firstOfKind(icloudFoldersOfMail(mail.id), Folder::Kind::trash);
}

Session::Folders Session::icloudFoldersForSelection() const
{
    const Mails selected = selectedMails();
    if (!selected.isEmpty() && ICloudMail::parse(selected.first().id))
        return icloudFoldersOfMail(selected.first().id);
    return m_selectedFolder ? icloudFoldersOfUser(m_selectedFolder->icloudUser()) : Folders();
}

bool Session::selectionIsICloud() const
{
    const Mails selected = selectedMails();
    if (!selected.isEmpty())
        return ICloudMail::parse(selected.first().id).has_value();
    return m_selectedFolder && m_selectedFolder->isICloud();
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
    // Every account with known folders, the cached ones at start included; a removed account's
    // folders go with it, so it stops counting at once.
    qint64 total = 0;
    for (const Folders &folders : m_icloudFolders) {
        if (const auto inbox = firstOfKind(folders, Folder::Kind::inbox))
            total += m_icloudUnread.value(inbox->entries);
    }
    return total;
}
