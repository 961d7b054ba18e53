// Attachments of the opened Tuta mail: the web client prepares them before they are downloaded.
#include "Session.h"

#include "async/Sleep.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto readyPoll = 200ms;

} // namespace

QCoro::Task<> Session::prepareAttachmentsTask(MailSummary summary)
{
    const QPointer<Session> self(this);
    const bool ready = co_await waitUntilReady(summary);
    if (!self || !ready)
        co_return;
    try {
        co_await mail->prepareAttachments(summary);
    } catch (...) {
        // The download prepares what is missing itself.
    }
}

QCoro::Task<bool> Session::waitUntilReady(MailSummary summary)
{
    const QPointer<Session> self(this);
    const bool icloud = summary.isICloud();
    const auto waiting = [&] {
        const bool tutaStarting = m_state == State::Kind::resuming || (m_state == State::Kind::starting && hasSavedSession);
        return !network->isOnline() || (!icloud && tutaStarting);
    };
    while (waiting()) {
        try {
            co_await Async::sleepFor(readyPoll, m_lifetime, clock());
        } catch (const CancelledError &) {
        }
        if (!self)
            co_return false;
    }
    co_return icloud || m_state == State::Kind::loggedIn;
}
