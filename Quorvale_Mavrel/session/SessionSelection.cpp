#include "Session.h"

#include "support/Logging.h"

Session::Mails Session::keepingPreviews(const Mails &fresh, const Folder &folder) const
{
    // The cached copy first: the first preview found for an id wins.
    QHash<Id, QString> known;
    for (const Mails &list : {cache.mailsFor(folder), m_mails}) {
        for (const MailSummary &each : list) {
            if (each.preview && !known.contains(each.id))
                known.insert(each.id, *each.preview);
        }
    }
    Mails kept = fresh;
    for (MailSummary &each : kept) {
        if (!each.preview) {
            const auto found = known.constFind(each.id);
            if (found != known.cend())
                each.preview = *found;
        }
    }
    return kept;
}

void Session::reconcileSelection(const Mails &previous)
{
    IdSet gone;
    for (const Id &id : m_selectedMailIDs) {
        if (!listHolds(m_mails, id))
            gone.insert(id);
    }
    if (gone.isEmpty())
        return;
    const bool single = m_selectedMailIDs.size() == 1;
    const IdSet remaining = m_selectedMailIDs - gone;
    if (!remaining.isEmpty()) {
        setSelectedMailIDs(remaining);
        return;
    }

    // The mail that followed the first vanished one in the old order and is still listed, so
    // working down a list goes on where it was; else the new last mail.
    std::optional<Id> successor;
    const auto first = std::find_if(previous.cbegin(), previous.cend(), [&](const MailSummary &each) { return gone.contains(each.id); });
    const auto survivor = std::find_if(first, previous.cend(), [&](const MailSummary &each) { return listHolds(m_mails, each.id); });
    if (survivor != previous.cend())
        successor = survivor->id;
    else if (!m_mails.isEmpty())
        successor = m_mails.last().id;

    // Before the selection, so that its after-set step keeps the mark.
    pickedByMavrel = successor;
    setSelectedMailIDs(successor ? IdSet{*successor} : IdSet{});
    qCInfo(logSession, "selected mail gone from the fresh list");
    if (single)
        showNotice(QStringLiteral("Deze mail is intussen verwijderd of verplaatst"));
}

void Session::applyReadWhenFresh()
{
    if (!readWhenFresh)
        return;
    const Id parked = *std::exchange(readWhenFresh, std::nullopt);
    if (m_selectedMailIDs.size() != 1 || *m_selectedMailIDs.begin() != parked)
        return;
    const auto mail = selectedMail();
    if (mail && mail->unread)
        setUnread(false, Mails{*mail});
}

void Session::firstListShown()
{
    if (m_state != State::Kind::loggedIn || launchMeasured)
        return;
    launchMeasured = true;
    launch->end(QStringLiteral("first list"));
    startTask(&Session::wakeSnoozed);
    startTask(&Session::mergeDuplicateFolders);
}
