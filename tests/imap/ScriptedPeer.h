#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

// A scripted IMAP server on loopback (plain TCP) for what a real server will not do: drops,
// malformed replies, stalls. It greets each connection, records every byte it receives and
// answers each received line through the responder.
class ScriptedPeer : public QObject {
public:
    using Responder = std::function<void(ScriptedPeer &peer, const QByteArray &line)>;

    explicit ScriptedPeer(Responder responder = {}, QByteArray greeting = "* OK scripted ready\r\n");

    quint16 port() const { return m_server.serverPort(); }

    void write(const QByteArray &bytes);
    void writeBytewise(const QByteArray &bytes); // one byte per write, each flushed on its own
    void close();

    QByteArray received() const { return m_received; }
    QList<QByteArray> lines() const { return m_lines; }
    bool hasLine(const QByteArray &line) const { return m_lines.contains(line); }

private:
    void accept();
    void read();

    Responder m_responder;
    QByteArray m_greeting;
    QTcpServer m_server;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_received;
    QByteArray m_pending;
    QList<QByteArray> m_lines;
};
