// Marking an opened mail read once the user has stayed on it for a moment.
#include "Session.h"

#include "async/Sleep.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto readDelay = 250ms;

} // namespace

QCoro::Task<> Session::autoMarkReadTask(MailSummary summary)
{
    const QPointer<Session> self(this);
    try {
        co_await Async::sleepFor(readDelay, m_lifetime, clock());
    } catch (const CancelledError &) {
    }
    if (!self || !isSingleSelection(summary.id))
        co_return;
    const std::optional<MailSummary> selected = selectedMail();
    if (!selected || !selected->unread)
        co_return;
    // A stale list may still be replaced by the server's: the mark waits for the fresh one.
    if (listIsStale())
        readWhenFresh = summary.id;
    else
        setUnread(false, {*selected});
}
