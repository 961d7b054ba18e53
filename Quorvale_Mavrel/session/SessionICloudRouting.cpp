// Which iCloud account and folders the selection and a mail belong to.
#include "Session.h"

#include <algorithm>

namespace {

std::optional<Folder> firstOfKind(const QList<Folder> &folders, Folder::Kind kind)
{
    const auto found = std::find_if(folders.cbegin(), folders.cend(), [&](const Folder &each) { return each.kind == kind; });
    return found == folders.cend() ? std::nullopt : std::optional<Folder>(*found);
}

} // namespace

std::shared_ptr<ICloudMail> Session::icloudAccountOf(const MailSummary &mail) const
{
    const auto ref = ICloudMail::parse(mail.id);
    return ref ? icloudAccount(ref->user) : nullptr;
}

std::optional<Folder> Session::icloudArchive(const MailSummary &mail) const
{
    const auto account = icloudAccountOf(mail);
    return account ? firstOfKind(m_icloudFolders.value(account->user()), Folder::Kind::archive) : std::nullopt;
}

std::optional<Folder> Session::icloudTrash(const MailSummary &mail) const
{
    const auto account = icloudAccountOf(mail);
    return account ? firstOfKind(m_icloudFolders.value(account->user()), Folder::Kind::trash) : std::nullopt;
}

Session::Folders Session::icloudFoldersForSelection() const
{
    const Mails selected = selectedMails();
    std::optional<QString> user;
    if (!selected.isEmpty()) {
        if (const auto ref = ICloudMail::parse(selected.first().id))
            user = ref->user;
    } else if (m_selectedFolder) {
        user = m_selectedFolder->icloudUser();
    }
    if (!user)
        return {};
    for (auto known = m_icloudFolders.cbegin(); known != m_icloudFolders.cend(); ++known) {
        if (known.key().compare(*user, Qt::CaseInsensitive) == 0)
            return known.value();
    }
    return {};
}

bool Session::selectionIsICloud() const
{
    const Mails selected = selectedMails();
    if (!selected.isEmpty())
        return selected.first().isICloud();
    return m_selectedFolder && m_selectedFolder->isICloud();
}
