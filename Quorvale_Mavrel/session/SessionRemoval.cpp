// Archive, delete and move of the selection, the predicates that offer them, and their server
// work on the Tuta account or the mail's iCloud account.
#include "Session.h"

#include <algorithm>

bool Session::canActOnSelection() const
{
    const Mails selected = selectedMails();
    if (selected.isEmpty())
        return false;
    const bool tutaAccepts = m_state == State::Kind::loggedIn || m_state == State::Kind::resuming
        || (m_state == State::Kind::starting && hasSavedSession);
    const bool acceptable = std::all_of(selected.cbegin(), selected.cend(), [&](const MailSummary &each) {
        return each.isICloud() || tutaAccepts;
    });
    return acceptable && !m_compose;
}

bool Session::canArchive() const
{
    return canActOnSelection() && !(m_selectedFolder && m_selectedFolder->kind == Folder::Kind::archive);
}

bool Session::selectionHasUnread() const
{
    const Mails selected = selectedMails();
    return std::any_of(selected.cbegin(), selected.cend(), [](const MailSummary &each) { return each.unread; });
}

Session::Folders Session::moveTargets() const
{
    QSet<QString> accounts;
    for (const MailSummary &each : selectedMails()) {
        const auto ref = ICloudMail::parse(each.id);
        accounts.insert(ref ? QStringLiteral("icloud:") + ref->user.toLower() : QString());
    }
    if (accounts.size() > 1)
        return {};
    const Folders source = selectionIsICloud() ? icloudFoldersForSelection() : m_folders;
    Folders targets;
    for (const Folder &each : source) {
        if (each != m_selectedFolder && each.kind != Folder::Kind::draft && each.kind != Folder::Kind::scheduled)
            targets.append(each);
    }
    return targets;
}

void Session::archiveSelected()
{
    if (!canActOnSelection() || (m_selectedFolder && m_selectedFolder->kind == Folder::Kind::archive))
        return;
    removeSelection(QStringLiteral("archive"), QStringLiteral("Archiveren"), QStringLiteral("Gearchiveerd"), false,
        [this](Mails mails) { return archiveOnServer(std::move(mails)); });
}

void Session::deleteSelected()
{
    m_finalDeleteIds.reset();
    if (!canActOnSelection() || !m_selectedFolder)
        return;
    if (m_selectedFolder->deletesFinally()) {
        // The question is about these mails, whatever the list does while it is asked.
        m_finalDeleteIds = m_selectedMailIDs;
        setConfirmFinalDelete(true);
        return;
    }
    performDelete();
}

void Session::performDelete()
{
    const IdSet chosen = m_finalDeleteIds.value_or(m_selectedMailIDs);
    m_finalDeleteIds.reset();
    if (!m_selectedFolder)
        return;
    const Folder from = *m_selectedFolder;
    const bool final = from.deletesFinally();
    const QString verb = QStringLiteral("delete (final: ") + (final ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(')');
    // Hits of a search need not lie in the selected folder, so they cannot be deleted from it.
    const bool hits = final && m_searchResults;
    const ServerOperation server = [this, from, hits](Mails mails) {
        return hits ? deleteHitsOnServer(std::move(mails), from) : deleteOnServer(std::move(mails), from);
    };
    removeMails(chosen, verb, QStringLiteral("Verwijderen"), QStringLiteral("Verwijderd"), final, server);
}

void Session::moveSelected(const Folder &target)
{
    // The palette runs its command after its sheet closed: the selection may have changed.
    if (!canActOnSelection() || !moveTargets().contains(target))
        return;
    removeSelection(QStringLiteral("move"), QStringLiteral("Verplaatsen"), QStringLiteral("Verplaatst naar ") + target.displayName(),
        false, [this, target](Mails mails) { return moveOnServer(std::move(mails), target); });
}

QCoro::Task<> Session::archiveOnServer(Mails mails)
{
    const QPointer<Session> self(this);
    const MailSummary first = mails.first();
    if (!first.isICloud()) {
        co_await mail->archive(mails);
        co_return;
    }
    const auto account = icloudAccountOf(first);
    if (!account)
        co_return;
    const Folders known = m_icloudFolders.value(account->user());
    std::optional<Folder> target = icloudArchive(first);
    if (!target) {
        const Folder found = co_await account->archiveFolder(known);
        target = found;
    }
    const QList<Id> ids = idsOf(mails);
    const Folder to = *target;
    co_await account->move(ids, to);
    if (self && !known.contains(to))
        co_await loadICloudFolders(account);
}

QCoro::Task<> Session::deleteOnServer(Mails mails, Folder from)
{
    const MailSummary first = mails.first();
    if (!first.isICloud()) {
        co_await mail->delete_(mails, from);
        co_return;
    }
    const auto account = icloudAccountOf(first);
    if (!account)
        co_return;
    const QList<Id> ids = idsOf(mails);
    const std::optional<Folder> trash = icloudTrash(first);
    co_await account->delete_(ids, from, trash);
}

QCoro::Task<> Session::deleteHitsOnServer(Mails mails, Folder from)
{
    const QPointer<Session> self(this);
    if (mails.first().isICloud()) {
        co_await deleteOnServer(mails, from);
        co_return;
    }
    // Each hit goes with the others of the folder it lies in: for good only out of the trash or
    // spam folder, else into the trash.
    QList<Folder> holders;
    QList<Mails> groups;
    for (const MailSummary &each : std::as_const(mails)) {
        const TutaMail::Info info = co_await mail->info(each.id);
        if (!self)
            co_return;
        Folder holder;
        if (info.sets.contains(from.id)) {
            holder = from;
        } else {
            const auto found = std::find_if(m_folders.cbegin(), m_folders.cend(), [&](const Folder &folder) { return info.sets.contains(folder.id); });
            if (found != m_folders.cend())
                holder = *found;
        }
        const qsizetype at = holders.indexOf(holder);
        if (at < 0) {
            holders.append(holder);
            groups.append(Mails{each});
        } else {
            groups[at].append(each);
        }
    }
    for (qsizetype i = 0; i < holders.size(); ++i) {
        const Mails group = groups.at(i);
        const Folder holder = holders.at(i);
        co_await mail->delete_(group, holder);
        if (!self)
            co_return;
    }
}

QCoro::Task<> Session::moveOnServer(Mails mails, Folder target)
{
    const MailSummary first = mails.first();
    if (!first.isICloud()) {
        co_await mail->move(mails, target);
        co_return;
    }
    const auto account = icloudAccountOf(first);
    if (!account)
        co_return;
    const QList<Id> ids = idsOf(mails);
    co_await account->move(ids, target);
}
