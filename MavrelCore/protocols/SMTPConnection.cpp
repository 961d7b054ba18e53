#include "protocols/SMTPConnection.h"

#include <QSslConfiguration>

#include <coroutine>
#include <vector>

// Resumes the waiting coroutine once, through the event loop, on the first socket event or when
// the alarm fires. Resuming through the loop keeps the coroutine out of the socket's own signal
// emission.
class SMTPConnection::Wake {
public:
    Wake(SMTPConnection &connection, Clock::Duration timeout) : m_connection(connection), m_timeout(timeout) {}

    bool await_ready() const { return false; }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        const auto fire = [this, waiter](bool timedOut) {
            if (m_fired)
                return;
            m_fired = true;
            m_timedOut = timedOut;
            QMetaObject::invokeMethod(&m_connection, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        };
        QSslSocket *socket = &m_connection.m_socket;
        const auto event = [fire] { fire(false); };
        m_connections = {
            QObject::connect(socket, &QSslSocket::connected, event),
            QObject::connect(socket, &QSslSocket::encrypted, event),
            QObject::connect(socket, &QSslSocket::readyRead, event),
            QObject::connect(socket, &QSslSocket::bytesWritten, event),
            QObject::connect(socket, &QSslSocket::encryptedBytesWritten, event),
            QObject::connect(socket, &QSslSocket::disconnected, event),
            QObject::connect(socket, &QSslSocket::errorOccurred, event),
        };
        m_alarm = m_connection.m_clock.schedule(m_timeout, [fire] { fire(true); });
    }

    Wake(Wake &&) = default; // only before it is awaited
    ~Wake() { stopListening(); }

    bool await_resume()
    {
        stopListening();
        return !m_timedOut;
    }

private:
    void stopListening()
    {
        for (const auto &connection : m_connections)
            QObject::disconnect(connection);
        m_connections.clear();
        m_alarm.reset();
    }

    SMTPConnection &m_connection;
    Clock::Duration m_timeout;
    std::vector<QMetaObject::Connection> m_connections;
    std::unique_ptr<Clock::Alarm> m_alarm;
    bool m_fired = false;
    bool m_timedOut = false;
};

SMTPConnection::SMTPConnection(const QList<QSslCertificate> &extraCaCertificates, Limits limits, Clock &clock)
    : m_limits(limits), m_clock(clock)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(extraCaCertificates);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_socket.setSslConfiguration(configuration);
    connect(&m_socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) { m_sslErrors = errors; });
    connect(&m_socket, &QSslSocket::disconnected, this, [this] { m_closedByPeer = true; });
    connect(&m_socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            m_closedByPeer = true;
        else if (!m_error)
            m_error = error == QAbstractSocket::SslHandshakeFailedError && !m_sslErrors.isEmpty()
                ? NetworkError::fromTls(m_sslErrors)
                : NetworkError::fromSocket(error);
    });
}

QCoro::Task<bool> SMTPConnection::waitForEvent(Clock::Duration timeout)
{
    co_return co_await Wake(*this, timeout);
}

void SMTPConnection::throwIfFailed() const
{
    if (m_error)
        throw *m_error;
}

QCoro::Task<> SMTPConnection::open(const QString &host, quint16 port)
{
    m_socket.connectToHost(host, port);
    const Clock::Duration deadline = m_clock.now() + m_limits.connect;
    while (m_socket.state() != QAbstractSocket::ConnectedState) {
        throwIfFailed();
        if (m_socket.state() == QAbstractSocket::UnconnectedState)
            throw NetworkError::closed();
        if (!co_await waitForEvent(deadline - m_clock.now()))
            throw NetworkError::timeout();
    }
}

QCoro::Task<> SMTPConnection::startTLS()
{
    m_socket.startClientEncryption();
    const Clock::Duration deadline = m_clock.now() + m_limits.read;
    while (!m_socket.isEncrypted()) {
        throwIfFailed();
        if (m_closedByPeer || m_socket.state() == QAbstractSocket::UnconnectedState)
            throw NetworkError::closed();
        if (!co_await waitForEvent(deadline - m_clock.now()))
            throw NetworkError::timeout();
    }
}

QCoro::Task<> SMTPConnection::write(const QByteArray &bytes)
{
    throwIfFailed();
    if (m_socket.write(bytes) != bytes.size())
        throw NetworkError::closed();
    Clock::Duration deadline = m_clock.now() + m_limits.write;
    qint64 pending = pendingBytes();
    while (pending > 0) {
        throwIfFailed();
        if (m_closedByPeer || m_socket.state() != QAbstractSocket::ConnectedState)
            throw NetworkError::closed();
        if (!co_await waitForEvent(deadline - m_clock.now()))
            throw NetworkError::timeout();
        const qint64 nowPending = pendingBytes();
        if (nowPending < pending)
            deadline = m_clock.now() + m_limits.write;
        pending = nowPending;
    }
}

QCoro::Task<QByteArray> SMTPConnection::read(qint64 maximum)
{
    const Clock::Duration deadline = m_clock.now() + m_limits.read;
    while (m_socket.bytesAvailable() == 0) {
        throwIfFailed();
        if (m_closedByPeer || m_socket.state() == QAbstractSocket::UnconnectedState)
            co_return QByteArray();
        if (!co_await waitForEvent(deadline - m_clock.now()))
            throw NetworkError::timeout();
    }
    co_return m_socket.read(maximum);
}

void SMTPConnection::close()
{
    m_socket.abort();
}
