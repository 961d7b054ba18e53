#include "protocols/IMAPClient.h"

#include "protocols/IMAPClientText.h"
#include "protocols/IMAPValue.h"
#include "support/NetworkError.h"
#include "support/Text.h"

#include <QSslConfiguration>
#include <QSslSocket>

using namespace IMAPClientText;

// Suspends the one waiting reader until the socket reports something or the limit passes.
// Wakes are always posted, so the reader never resumes inside the socket's own code.
class IMAPClient::Activity {
public:
    Activity(IMAPClient &client, std::optional<Clock::Duration> limit) : m_client(client), m_limit(limit) {}

    bool await_ready() const { return false; }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        m_client.m_waiter = waiter;
        m_client.m_timedOut = false;
        const quint64 wait = ++m_client.m_wait;
        if (!m_limit)
            return;
        QPointer<IMAPClient> client = &m_client;
        m_client.m_alarm = m_client.m_options.clock->schedule(*m_limit, [client, wait] {
            QMetaObject::invokeMethod(client, [client, wait] {
                if (client && client->m_wait == wait && client->m_waiter) {
                    client->m_timedOut = true;
                    client->wake();
                }
            }, Qt::QueuedConnection);
        });
    }

    void await_resume() const {}

private:
    IMAPClient &m_client;
    std::optional<Clock::Duration> m_limit;
};

IMAPClient::IMAPClient(QString host, quint16 port, bool tls, QObject *parent)
    : IMAPClient(std::move(host), port, tls, Options(), parent)
{
}

IMAPClient::IMAPClient(QString host, quint16 port, bool tls, Options options, QObject *parent)
    : QObject(parent), m_host(std::move(host)), m_port(port), m_tls(tls), m_options(std::move(options))
{
}

IMAPClient::~IMAPClient() = default;

QCoro::Task<> IMAPClient::connect()
{
    auto *socket = new QSslSocket(this);
    m_socket = socket;
    m_connection = ++m_connections;
    m_reader = IMAPResponseReader();
    m_selected.reset();
    m_sslErrors.clear();
    m_abortReason.reset();
    QObject::connect(socket, &QSslSocket::readyRead, this, &IMAPClient::wake, Qt::QueuedConnection);
    QObject::connect(socket, &QSslSocket::connected, this, &IMAPClient::wake, Qt::QueuedConnection);
    QObject::connect(socket, &QSslSocket::encrypted, this, &IMAPClient::wake, Qt::QueuedConnection);
    QObject::connect(socket, &QSslSocket::disconnected, this, &IMAPClient::wake, Qt::QueuedConnection);
    QObject::connect(socket, &QSslSocket::bytesWritten, this, &IMAPClient::wake, Qt::QueuedConnection);
    QObject::connect(socket, &QSslSocket::errorOccurred, this, &IMAPClient::wake, Qt::QueuedConnection);
    QObject::connect(socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) { m_sslErrors = errors; });

    if (m_tls) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(m_options.caCertificates);
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        socket->setSslConfiguration(configuration);
        socket->connectToHostEncrypted(m_host, m_port);
    } else {
        socket->connectToHost(m_host, m_port);
    }

    Clock &clock = *m_options.clock;
    const auto deadline = clock.now() + m_options.connectTimeout;
    for (;;) {
        if (m_socket != socket)
            throw Failure(u"verbinding gesloten"_qs);
        if (m_tls ? socket->isEncrypted() : socket->state() == QAbstractSocket::ConnectedState)
            break;
        if (socket->state() == QAbstractSocket::UnconnectedState)
            throwConnectionError();
        if (clock.now() >= deadline) {
            abortConnection(NetworkError::timeout());
            throw NetworkError::timeout();
        }
        co_await Activity(*this, deadline - clock.now());
    }

    const QByteArray greeting = co_await readResponse(std::nullopt, deadline);
    if (!greeting.startsWith("* OK"))
        throw Failure(u"onverwachte begroeting: "_qs + head(greeting, 200));
}

QCoro::Task<> IMAPClient::logout()
{
    try {
        co_await command(u"LOGOUT"_qs);
    } catch (...) {
    }
    disconnect();
}

void IMAPClient::disconnect()
{
    if (m_socket) {
        m_socket->abort();
        m_socket->deleteLater();
    }
    m_socket = nullptr;
    m_connection = 0;
    m_selected.reset();
    postWake();
}

QByteArray IMAPClient::nextTag()
{
    return 'S' + QByteArray::number(++m_tag);
}

QCoro::Task<QList<QByteArray>> IMAPClient::command(QString text, std::optional<QString> logAs)
{
    const QByteArray line = text.toUtf8();
    refuseLineBreaks(line);
    const QByteArray tag = nextTag();
    send(tag + ' ' + line + "\r\n");
    const QByteArray tagged = tag + ' ';
    QList<QByteArray> responses;
    for (;;) {
        QByteArray response = co_await readResponse(m_options.replyTimeout);
        if (!response.startsWith(tagged)) {
            responses.append(std::move(response));
            continue;
        }
        ++m_taggedReplies;
        const QString rest = head(response, 200).sliced(tagged.size());
        if (rest.startsWith(u"OK"))
            co_return responses;
        throw Failure(logAs.value_or(Text::graphemePrefix(text, 40)) + u": "_qs + rest, true);
    }
}

void IMAPClient::send(const QByteArray &bytes)
{
    if (!m_socket)
        throw Failure(u"niet verbonden"_qs);
    if (m_socket->state() != QAbstractSocket::ConnectedState || m_socket->write(bytes) != bytes.size())
        throwConnectionError();
}

QCoro::Task<QByteArray> IMAPClient::readResponse(std::optional<Clock::Duration> idleLimit, std::optional<Clock::Duration> deadline)
{
    for (;;) {
        QByteArray response;
        switch (m_reader.next(response)) {
        case IMAPResponseReader::Status::response:
            co_return response;
        case IMAPResponseReader::Status::tooLarge:
            disconnect();
            throw Failure(u"antwoord te groot"_qs);
        case IMAPResponseReader::Status::needMore:
            break;
        }
        co_await receive(idleLimit, deadline);
    }
}

QCoro::Task<> IMAPClient::receive(std::optional<Clock::Duration> idleLimit, std::optional<Clock::Duration> deadline)
{
    static constexpr qint64 chunk = 262144;
    Clock &clock = *m_options.clock;
    for (;;) {
        if (!m_socket)
            throw Failure(u"niet verbonden"_qs);
        if (m_socket->bytesAvailable() > 0) {
            while (m_socket->bytesAvailable() > 0)
                m_reader.append(m_socket->read(chunk));
            co_return;
        }
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            throwConnectionError();
        std::optional<Clock::Duration> limit = idleLimit;
        if (deadline) {
            const auto left = *deadline - clock.now();
            limit = limit ? std::min(*limit, left) : left;
        }
        if (limit && *limit <= Clock::Duration::zero()) {
            abortConnection(NetworkError::timeout());
            throw NetworkError::timeout();
        }
        co_await Activity(*this, limit);
        if (m_timedOut) {
            abortConnection(NetworkError::timeout());
            throw NetworkError::timeout();
        }
    }
}

void IMAPClient::wake()
{
    if (!m_waiter)
        return;
    const auto waiter = std::exchange(m_waiter, {});
    m_alarm.reset();
    waiter.resume();
}

void IMAPClient::postWake()
{
    QMetaObject::invokeMethod(this, &IMAPClient::wake, Qt::QueuedConnection);
}

void IMAPClient::throwConnectionError() const
{
    if (m_abortReason)
        throw NetworkError(*m_abortReason);
    const auto error = m_socket ? m_socket->error() : QAbstractSocket::UnknownSocketError;
    if (error == QAbstractSocket::RemoteHostClosedError)
        throw Failure(u"server sloot de verbinding"_qs);
    if (!m_sslErrors.isEmpty())
        throw NetworkError::fromTls(m_sslErrors);
    throw NetworkError::fromSocket(error);
}

void IMAPClient::abortConnection(const DescribedError &reason)
{
    m_abortReason = reason.description();
    if (m_socket)
        m_socket->abort();
    postWake();
}
