#pragma once

#include "support/SslLoopbackServer.h"

#include <QByteArray>
#include <QMap>
#include <QPointer>
#include <QSslConfiguration>
#include <functional>
#include <optional>

// A scripted SMTP server on loopback for faults a real server does not produce. It answers each
// command by its first word (and the end of the data by "."), records every byte it receives,
// and can drop the connection, stay silent or, once told to offer TLS, start it after a reply.
struct PeerAnswer {
    QByteArray bytes;      // sent as they are
    bool close = false;    // drop the connection after the bytes
    bool startTLS = false; // begin the server's side of the handshake after the bytes
    static PeerAnswer silent() { return {}; }
    static PeerAnswer drop(QByteArray bytes = {}) { return {std::move(bytes), true}; }
    static PeerAnswer upgrade(QByteArray bytes = "220 go ahead\r\n") { return {std::move(bytes), false, true}; }
};

class ScriptedPeer : public QObject {
public:
    using Answer = PeerAnswer;

    explicit ScriptedPeer(QMap<QByteArray, Answer> overrides = {}, Answer greeting = {"220 scripted\r\n"});

    // Answers that start TLS do so with this configuration; once encrypted, `afterTLS` answers
    // before the others and `handshakeDone` runs.
    void offerTLS(QSslConfiguration configuration, QMap<QByteArray, Answer> afterTLS = {},
                  std::function<void(QSslSocket &)> handshakeDone = {});

    // Bytes out of turn, in the clear, to the current connection.
    void write(const QByteArray &bytes) { send({bytes}); }

    quint16 port() const { return m_server.serverPort(); }
    QByteArray received() const { return m_received; }
    QByteArray receivedInTheClear() const { return m_plain; }
    int connections() const { return m_connections; }
    bool clientClosed() const { return m_clientClosed; }

private:
    void answer(const QByteArray &line);
    void send(const Answer &answer);

    SslLoopbackServer m_server;
    QPointer<QSslSocket> m_socket;
    QMap<QByteArray, Answer> m_answers;
    std::optional<QSslConfiguration> m_tls;
    QMap<QByteArray, Answer> m_afterTLS;
    std::function<void(QSslSocket &)> m_handshakeDone;
    QByteArray m_received;
    QByteArray m_plain;
    QByteArray m_pending;
    bool m_inData = false;
    bool m_clientClosed = false;
    int m_connections = 0;
};
