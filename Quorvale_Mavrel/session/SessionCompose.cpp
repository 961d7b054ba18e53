// Opening the compose window: a new message, or an answer to the selected mail, and the
// predicates that offer those commands.
#include "Session.h"

bool Session::canCompose() const
{
    return (m_state == State::Kind::loggedIn || !m_icloudAccounts.isEmpty()) && !m_compose;
}

bool Session::canActOnSelectedMail() const
{
    const auto selected = selectedMail();
    if (!selected || m_compose)
        return false;
    return ICloudMail::parse(selected->id) || m_state == State::Kind::loggedIn;
}

bool Session::canReply() const
{
    return canActOnSelectedMail() && detailsOfSelection() && canCompose();
}

void Session::newCompose()
{
    if (!canCompose())
        return;
    Compose message = Compose::new_();
    const std::optional<QString> folderUser = m_selectedFolder ? m_selectedFolder->icloudUser() : std::nullopt;
    message.from = folderUser ? folderUser : defaultSender();
    setCompose(std::move(message));
}

void Session::startCompose(Compose::Kind kind)
{
    if (!canReply())
        return;
    const auto original = selectedMail();
    const auto shown = detailsOfSelection();
    if (!original || !shown)
        return;
    Compose message(kind, original, shown, ownAddresses());
    const auto ref = ICloudMail::parse(original->id);
    message.from = ref ? std::optional<QString>(ref->user) : defaultSender();
    setCompose(std::move(message));
}

std::optional<MailDetails> Session::detailsOfSelection() const
{
    const std::optional<Id> selectedId = m_selectedMailIDs.size() == 1 ? std::optional<Id>(*m_selectedMailIDs.cbegin()) : std::nullopt;
    if (!m_details || m_detailsFor != selectedId)
        return std::nullopt;
    return m_details;
}

QSet<QString> Session::ownAddresses() const
{
    QSet<QString> own;
    if (const auto address = mail->ownAddress())
        own.insert(address->toLower());
    for (const auto &account : m_icloudAccounts)
        own.insert(account->user().toLower());
    return own;
}

std::optional<QString> Session::defaultSender() const
{
    if (m_state == State::Kind::loggedIn || m_icloudAccounts.isEmpty())
        return std::nullopt;
    return m_icloudAccounts.first()->user();
}
