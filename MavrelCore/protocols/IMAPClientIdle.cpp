// IDLE, DONE and the watchdog that catches a DONE the server never answers.
#include "async/CancelToken.h"
#include "async/Sleep.h"
#include "async/Spawn.h"
#include "protocols/IMAPClient.h"
#include "protocols/IMAPClientText.h"
#include "support/NetworkError.h"

#include <QSslSocket>

using namespace IMAPClientText;

namespace {

bool isChange(const QString &head)
{
    return head.startsWith(u"* ") && (head.endsWith(u" EXISTS") || head.endsWith(u" EXPUNGE") || head.contains(u" FETCH "));
}

} // namespace

QCoro::Task<bool> IMAPClient::idle(Clock::Duration timeout)
{
    const QByteArray tag = nextTag();
    send(tag + " IDLE\r\n");
    const QByteArray first = co_await readResponse(m_options.replyTimeout);
    if (!first.startsWith('+'))
        throw Failure(u"IDLE: "_qs + head(first, 80), true);

    m_idling = true;
    const CancelToken timer;
    QPointer<IMAPClient> self = this;
    Clock *clock = m_options.clock;
    // Whether the sleep ends by the timeout or by the cancel, the IDLE gets its DONE; done()
    // does nothing once the IDLE is over.
    Async::spawn([self, timer, timeout, clock]() -> QCoro::Task<> {
        try {
            co_await Async::sleepFor(timeout, timer, *clock);
        } catch (const CancelledError &) {
        }
        if (self)
            self->done();
    });

    const QByteArray tagged = tag + ' ';
    bool changed = false;
    try {
        for (;;) {
            const QByteArray response = co_await readResponse(std::nullopt);
            const QString responseHead = head(response, 120);
            if (response.startsWith(tagged)) {
                ++m_taggedReplies;
                timer.cancel();
                m_idling = false;
                if (responseHead.sliced(tagged.size()).startsWith(u"OK"))
                    co_return changed;
                throw Failure(u"IDLE: "_qs + responseHead, true);
            }
            if (isChange(responseHead)) {
                done();
                changed = true;
            }
        }
    } catch (...) {
        timer.cancel();
        m_idling = false;
        throw;
    }
}

void IMAPClient::done()
{
    if (!m_idling)
        return;
    m_idling = false;
    try {
        send("DONE\r\n");
    } catch (const std::exception &) {
        // The watchdog below or the pending read reports a broken connection.
    }
    // The IDLE's tagged reply is the answer to this DONE: when no tagged reply came by the time
    // the watchdog looks, the server is not answering and the read would wait for ever.
    const quint64 connection = m_connection;
    const quint64 taggedReplies = m_taggedReplies;
    QPointer<IMAPClient> self = this;
    const Clock::Duration delay = m_options.watchdogDelay;
    Clock *clock = m_options.clock;
    Async::spawn([self, connection, taggedReplies, delay, clock]() -> QCoro::Task<> {
        const CancelToken uncancelled; // named: g++ 12 mishandles some temporaries of a co_await expression
        co_await Async::sleepFor(delay, uncancelled, *clock);
        if (self && self->watchdogExpired(connection, taggedReplies))
            self->abortConnection(NetworkError::timeout());
    }, this);
}

bool IMAPClient::watchdogExpired(quint64 connection, quint64 taggedReplies) const
{
    return connection != 0 && connection == m_connection && m_socket && taggedReplies == m_taggedReplies;
}
