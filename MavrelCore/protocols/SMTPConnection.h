#pragma once

#include "async/Clock.h"
#include "support/NetworkError.h"

#include <QCoroTask>
#include <QSslCertificate>
#include <QSslSocket>
#include <optional>

// The socket under an SMTP dialogue: plain TCP that can be upgraded to TLS in place, with every
// wait bounded by a time limit on the given clock. A limit counts time without progress, so a
// large message on a slow uplink still goes. Failures of the network layer are NetworkError.
class SMTPConnection : public QObject {
public:
    struct Limits {
        Clock::Duration connect;
        Clock::Duration read;
        Clock::Duration write;
    };

    SMTPConnection(const QList<QSslCertificate> &extraCaCertificates, Limits limits, Clock &clock);

    QCoro::Task<> open(const QString &host, quint16 port);
    // Starts TLS on the open connection; the certificate is always verified.
    QCoro::Task<> startTLS();
    // Returns once every byte has been handed to the network.
    QCoro::Task<> write(const QByteArray &bytes);
    // At least one byte and at most `maximum`; empty when the peer has closed the connection.
    QCoro::Task<QByteArray> read(qint64 maximum);
    qint64 bytesAvailable() const { return m_socket.bytesAvailable(); }
    void close();

private:
    class Wake;

    // Waits for any event of the socket; false when `timeout` passed first.
    QCoro::Task<bool> waitForEvent(Clock::Duration timeout);
    void throwIfFailed() const;
    qint64 pendingBytes() const { return m_socket.bytesToWrite() + m_socket.encryptedBytesToWrite(); }

    QSslSocket m_socket;
    Limits m_limits;
    Clock &m_clock;
    std::optional<NetworkError> m_error;
    QList<QSslError> m_sslErrors;
    bool m_closedByPeer = false;
};
