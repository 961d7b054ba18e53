// Marking mails read or unread: at once in the window and the counters, then on the server
// through the account's queue; a refused change is turned back.
#include "Session.h"

#include "ErrorText.h"
#include "async/Sleep.h"
#include "support/Logging.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto readDelay = 250ms;

} // namespace

void Session::toggleReadSelected()
{
    if (!canActOnSelection())
        return;
    setUnread(!selectionHasUnread(), selectedMails());
}

void Session::setUnread(bool unread, const Mails &mails)
{
    Mails changing;
    for (const MailSummary &each : mails) {
        if (each.unread != unread)
            changing.append(each);
    }
    if (changing.isEmpty())
        return;
    const std::optional<Folder> counted = m_searchResults ? std::nullopt : m_selectedFolder;
    pending.setUnread(unread, idsOf(changing));
    applyUnread(unread, changing, counted);

    const std::optional<quint64> signedIn = currentSignIn();
    const QHash<QString, Mails> groups = byAccount(changing);
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        const Mails groupMails = group.value();
        const QList<Id> ids = idsOf(groupMails);
        // The queue runs the step only while the session lives.
        enqueue(group.key(), [this, groupMails, unread, ids, counted, signedIn] {
            return setUnreadOnServer(groupMails, unread, ids, counted, signedIn);
        });
    }
}

void Session::applyUnread(bool unread, const Mails &mails, const std::optional<Folder> &counted)
{
    const QList<Id> ids = idsOf(mails);
    const QSet<Id> named(ids.cbegin(), ids.cend());
    const auto marked = [&](Mails list) {
        for (MailSummary &each : list) {
            if (named.contains(each.id))
                each.unread = unread;
        }
        return list;
    };
    setMails(marked(m_mails));
    if (m_searchResults)
        setSearchResults(marked(*m_searchResults));
    for (const MailSummary &each : mails)
        adjustUnread(each, unread ? 1 : -1, counted);
}

QCoro::Task<> Session::setUnreadOnServer(Mails mails, bool unread, QList<Id> ids, std::optional<Folder> counted,
    std::optional<quint64> signedIn)
{
    const QPointer<Session> self(this);
    const MailSummary first = mails.first();
    const bool ready = co_await waitUntilReady(first);
    if (!self)
        co_return;
    if (!signedIn)
        signedIn = currentSignIn();
    const bool tuta = !first.isICloud();
    const Measure measure("mark read", clock());
    std::exception_ptr failure;
    if (!ready) {
        failure = std::make_exception_ptr(IMAPClient::Failure(QStringLiteral("Niet ingelogd")));
    } else {
        try {
            if (tuta) {
                co_await mail->setUnread(unread, mails);
            } else if (const auto account = icloudAccountOf(first)) {
                co_await account->setUnread(unread, ids);
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self)
        co_return;
    // The signed-out account's lists were emptied: nothing of it is written back.
    const bool dropped = tuta && signedOutSince(signedIn);
    if (!failure) {
        if (!dropped)
            pending.readDone(unread, ids, now());
        measure.end(QString::number(mails.size()) + QStringLiteral(" mail on the server"));
        co_return;
    }
    measure.end(QStringLiteral("failed"));
    qCWarning(logSession, "mark read failed: %s", qUtf8Printable(errorText(failure)));
    if (dropped)
        co_return;
    pending.readFailed(unread, ids);
    // A newer opposite change of a mail stays: its flag and its counter are already right.
    Mails reverted;
    for (const MailSummary &each : std::as_const(mails)) {
        if (!pending.readStates.contains(each.id))
            reverted.append(each);
    }
    if (!reverted.isEmpty())
        applyUnread(!unread, reverted, counted);
    showNotice(QStringLiteral("Gelezen of ongelezen markeren is mislukt"));
}

QCoro::Task<> Session::autoMarkReadTask(MailSummary summary)
{
    const QPointer<Session> self(this);
    try {
        co_await Async::sleepFor(readDelay, m_lifetime, clock());
    } catch (const CancelledError &) {
    }
    // A mail the application selected meanwhile (undo gives one back) is not the user's choice.
    if (!self || !isSingleSelection(summary.id) || pickedByMavrel == summary.id)
        co_return;
    const std::optional<MailSummary> selected = selectedMail();
    if (!selected || !selected->unread)
        co_return;
    // A stale list may still be replaced by the server's: the mark waits for the fresh one.
    if (listIsStale())
        readWhenFresh = summary.id;
    else
        setUnread(false, Mails{*selected});
}
