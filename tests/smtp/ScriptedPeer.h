#pragma once

#include <QByteArray>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QPointer>

// A scripted SMTP server on loopback for faults a real server does not produce. It answers each
// command by its first word (and the end of the data by "."), records every byte it receives,
// and can drop the connection or stay silent.
struct PeerAnswer {
    QByteArray bytes;   // sent as they are
    bool close = false; // drop the connection after the bytes
    static PeerAnswer silent() { return {}; }
    static PeerAnswer drop(QByteArray bytes = {}) { return {std::move(bytes), true}; }
};

class ScriptedPeer : public QObject {
public:
    using Answer = PeerAnswer;

    explicit ScriptedPeer(QMap<QByteArray, Answer> overrides = {}, Answer greeting = {"220 scripted\r\n"});

    quint16 port() const { return m_server.serverPort(); }
    QByteArray received() const { return m_received; }
    int connections() const { return m_connections; }
    bool clientClosed() const { return m_clientClosed; }

private:
    void answer(const QByteArray &line);
    void send(const Answer &answer);

    QTcpServer m_server;
    QPointer<QTcpSocket> m_socket;
    QMap<QByteArray, Answer> m_answers;
    QByteArray m_received;
    QByteArray m_pending;
    bool m_inData = false;
    bool m_clientClosed = false;
    int m_connections = 0;
};
