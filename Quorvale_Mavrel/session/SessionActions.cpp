#include "Session.h"

#include "ErrorText.h"
#include "async/Spawn.h"
#include "support/Logging.h"

#include <QPointer>

namespace {

QList<Id> idsOf(const Session::Mails &mails)
{
    QList<Id> ids;
    ids.reserve(mails.size());
    for (const MailSummary &each : mails)
        ids.append(each.id);
    return ids;
}

// The list with the read state of the named mails set, where it differs.
Session::Mails marked(Session::Mails list, const QSet<Id> &ids, bool unread)
{
    for (MailSummary &each : list) {
        if (ids.contains(each.id))
            each.unread = unread;
    }
    return list;
}

// Shows the read state in the rows and the counters at once, before the server has it.
void showReadState(Session &session, const Session::Mails &mails, bool unread, const std::optional<Folder> &counted)
{
    const QList<Id> ids = idsOf(mails);
    const QSet<Id> named(ids.cbegin(), ids.cend());
    session.setMails(marked(session.mails(), named, unread));
    if (session.searchResults())
        session.setSearchResults(marked(*session.searchResults(), named, unread));
    for (const MailSummary &each : mails)
        session.adjustUnread(each, unread ? 1 : -1, counted);
}

} // namespace

void Session::setUnread(bool unread, const Mails &mails)
{
    Mails changing;
    for (const MailSummary &each : mails) {
        if (each.unread != unread)
            changing.append(each);
    }
    if (changing.isEmpty())
        return;
    const QList<Id> ids = idsOf(changing);
    const std::optional<Folder> counted = m_selectedFolder;
    pending.setUnread(unread, ids);
    showReadState(*this, changing, unread, counted);

    const QHash<QString, Mails> grouped = byAccount(changing);
    for (auto group = grouped.cbegin(); group != grouped.cend(); ++group) {
        const QPointer<Session> self(this);
        Async::spawn([self, unread, account = group.key(), group = group.value(), counted]() -> QCoro::Task<> {
            if (!self)
                co_return;
            std::exception_ptr failure;
            try {
                if (account == QLatin1String("tuta")) {
                    co_await self->mail->setUnread(unread, group);
                } else if (const auto icloud = self->icloudAccount(account)) {
                    co_await icloud->setUnread(unread, idsOf(group));
                } else {
                    throw IMAPClient::Failure(QStringLiteral("iCloud-account niet gevonden"));
                }
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self)
                co_return;
            if (!failure) {
                self->pending.readDone(unread, idsOf(group), self->now());
                co_return;
            }
            qCWarning(logSession, "read state failed: %s", qUtf8Printable(errorText(failure)));
            self->pending.readFailed(unread, idsOf(group));
            showReadState(*self, group, !unread, counted);
            self->showNotice(QStringLiteral("Gelezen of ongelezen markeren is mislukt"));
        }, this);
    }
}

bool Session::canCompose() const
{
    return (m_state == State::Kind::loggedIn || !m_icloudAccounts.isEmpty()) && !m_compose;
}

bool Session::canActOnSelection() const
{
    if (m_selectedMailIDs.isEmpty() || m_compose)
        return false;
    return std::all_of(m_selectedMailIDs.cbegin(), m_selectedMailIDs.cend(), [this](const Id &id) {
        const auto ref = ICloudMail::parse(id);
        return ref ? icloudAccount(ref->user) != nullptr : m_state == State::Kind::loggedIn;
    });
}

Session::Folders Session::moveTargets() const
{
    QSet<QString> accounts;
    for (const Id &id : m_selectedMailIDs) {
        const auto ref = ICloudMail::parse(id);
        accounts.insert(ref ? ref->user : QStringLiteral("tuta"));
    }
    if (accounts.size() != 1)
        return {};
    const QString account = *accounts.begin();
    Folders targets = account == QLatin1String("tuta") ? m_folders : m_icloudFolders.value(account);
    if (m_selectedFolder)
        targets.removeAll(*m_selectedFolder);
    return targets;
}

QCoro::Task<> Session::openMailLink(Id mailId)
{
    const QPointer<Session> self(this);
    const quint64 generation = m_signInGeneration;
    std::optional<TutaMail::Info> info;
    QString failure;
    try {
        info = co_await mail->info(mailId);
        if (!info->mail)
            failure = QStringLiteral("no such mail");
    } catch (const DescribedError &error) {
        failure = error.description();
    }
    if (!self || generation != m_signInGeneration)
        co_return;
    if (!failure.isEmpty()) {
        qCWarning(logSession, "open link failed: %s", qUtf8Printable(failure));
        showNotice(QStringLiteral("Deze mail bestaat niet meer"));
        co_return;
    }
    const auto holder = std::find_if(m_folders.cbegin(), m_folders.cend(), [&](const Folder &each) { return info->sets.contains(each.id); });
    const auto inbox = std::find_if(m_folders.cbegin(), m_folders.cend(), [](const Folder &each) { return each.kind == Folder::Kind::inbox; });
    const auto target = holder != m_folders.cend() ? holder : inbox;
    if (target == m_folders.cend())
        co_return;
    setPendingMail(info->mail);
    if (m_selectedFolder == *target)
        startTask(&Session::loadList); // no folder change, so the window loads nothing by itself
    else
        selectFolder(*target);
}
