#include "feed/FeedConnection.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

#ifdef MSG_NOSIGNAL
constexpr int sendFlags = MSG_NOSIGNAL; // a peer that has gone must not raise SIGPIPE
#else
constexpr int sendFlags = 0; // SO_NOSIGPIPE is set on the socket instead
#endif

void prepare(int descriptor)
{
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
#ifdef SO_NOSIGPIPE
    const int on = 1;
    ::setsockopt(descriptor, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
}

bool wouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

} // namespace

FeedConnection::FeedConnection(qintptr descriptor, FeedRouter router, Limits limits, QObject *parent)
    : QObject(parent)
    , m_descriptor(int(descriptor))
    , m_router(std::move(router))
    , m_limits(limits)
    , m_readNotifier(descriptor, QSocketNotifier::Read)
    , m_writeNotifier(descriptor, QSocketNotifier::Write)
{
    prepare(m_descriptor);
    m_writeNotifier.setEnabled(false);
    connect(&m_readNotifier, &QSocketNotifier::activated, this, &FeedConnection::readable);
    connect(&m_writeNotifier, &QSocketNotifier::activated, this, &FeedConnection::writeRest);
    m_deadline = Clock::system().schedule(m_limits.request, [this] { end(); });
}

FeedConnection::~FeedConnection()
{
    m_readNotifier.setEnabled(false);
    m_writeNotifier.setEnabled(false);
    ::close(m_descriptor);
}

void FeedConnection::readable()
{
    if (m_phase == Phase::Receiving)
        receive();
    else if (m_phase == Phase::Draining)
        discardInput();
}

void FeedConnection::receive()
{
    for (;;) {
        const qsizetype gathered = m_received.size();
        m_received.resize(gathered + maxReceive);
        const ssize_t count = ::recv(m_descriptor, m_received.data() + gathered, size_t(maxReceive), 0);
        m_received.resize(gathered + std::max<ssize_t>(count, 0));
        if (count > 0) {
            if (auto request = HTTPRequest::parse(m_received)) {
                startAnswer(std::move(*request)); // whatever follows the request is never read
                return;
            }
            if (m_received.size() > maxGathered)
                return end();
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && wouldBlock()) {
            return;
        } else {
            return end(); // the peer finished without a whole request, or the connection failed
        }
    }
}

void FeedConnection::startAnswer(HTTPRequest request)
{
    m_phase = Phase::Answering;
    m_readNotifier.setEnabled(false);
    m_deadline.reset();
    m_received.clear();
    respond(m_router, std::move(request), this);
}

QCoro::Task<> FeedConnection::respond(FeedRouter router, HTTPRequest request, QPointer<FeedConnection> connection)
{
    const HTTPResponse response = co_await router.handle(std::move(request));
    if (connection)
        connection->send(response.serialized());
}

void FeedConnection::send(QByteArray response)
{
    m_phase = Phase::Sending;
    m_unsent = std::move(response);
    m_deadline = Clock::system().schedule(m_limits.response, [this] { end(); });
    writeRest();
}

void FeedConnection::writeRest()
{
    while (m_sent < m_unsent.size()) {
        const ssize_t count = ::send(m_descriptor, m_unsent.constData() + m_sent, size_t(m_unsent.size() - m_sent), sendFlags);
        if (count >= 0) {
            m_sent += count;
        } else if (errno == EINTR) {
            continue;
        } else if (wouldBlock()) {
            m_writeNotifier.setEnabled(true);
            return;
        } else {
            return end();
        }
    }
    m_writeNotifier.setEnabled(false);
    // Close our side first and read on until the peer closes, so that bytes the peer sent after
    // its request cannot make the close a reset that destroys the answer in flight.
    ::shutdown(m_descriptor, SHUT_WR);
    m_phase = Phase::Draining;
    m_readNotifier.setEnabled(true);
    discardInput();
}

void FeedConnection::discardInput()
{
    char scratch[4096];
    for (;;) {
        const ssize_t count = ::recv(m_descriptor, scratch, sizeof scratch, 0);
        if (count > 0 || (count < 0 && errno == EINTR))
            continue;
        if (count < 0 && wouldBlock())
            return;
        return end();
    }
}

void FeedConnection::end()
{
    if (m_phase == Phase::Closed)
        return;
    m_phase = Phase::Closed;
    m_readNotifier.setEnabled(false);
    m_writeNotifier.setEnabled(false);
    m_deadline.reset();
    deleteLater();
}
