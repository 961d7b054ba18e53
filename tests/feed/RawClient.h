#pragma once

#include <QByteArray>
#include <QTcpSocket>
#include <chrono>

// A client that speaks raw bytes to the feed server, for what no real HTTP client sends:
// malformed heads, one byte at a time, a half-closed sending side, silence.
class RawClient {
public:
    explicit RawClient(quint16 port);

    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

    void send(const QByteArray &bytes);           // returns once the bytes are on their way
    void sendByteByByte(const QByteArray &bytes); // one segment per byte
    void finishSending();                         // half-close: the server sees the end of input

    // Everything the server sent, once it has closed the connection; fails the test when it
    // stays open longer than `timeout`.
    QByteArray receiveUntilClosed(std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

// Sends `request`, half-closes and returns the whole answer.
QByteArray exchange(quint16 port, const QByteArray &request);
