#pragma once

#include "SslLoopbackServer.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <optional>
#include <functional>
#include <map>

// A scripted IMAP server on loopback for what a real server will not do: drops, malformed
// replies, stalls, certificates a client must refuse. Plain TCP unless told to speak TLS. Connections are numbered from 0 in arrival order; each hears its
// greeting, and each line it sends is recorded and answered through the responder.
class ScriptedIMAPPeer : public QObject {
public:
    struct Command {
        int connection;
        QByteArray line;
        QByteArray tag;  // empty for DONE
        QByteArray name; // upper case: LOGIN, SELECT, IDLE, DONE, …
    };
    // Answers a line by writing to the peer (write() goes to the connection that sent it).
    using Responder = std::function<void(ScriptedIMAPPeer &peer, const Command &command)>;
    // The bytes answering a line; empty sends nothing, hangUp() closes the connection.
    using Replies = std::function<QByteArray(const Command &command)>;
    // What a new connection hears first; empty says nothing, hangUp() closes it at once.
    using Greeting = std::function<QByteArray(int connection)>;

    static QByteArray hangUp() { return QByteArrayLiteral("<hang up>"); }

    explicit ScriptedIMAPPeer(Responder responder = {}, QByteArray greeting = "* OK scripted ready\r\n");

    void respond(Responder responder) { m_responder = std::move(responder); }
    void reply(Replies replies);
    void greet(Greeting greeting) { m_greeting = std::move(greeting); }
    // Implicit TLS from the first byte: the greeting follows the handshake.
    void useTLS(QSslConfiguration configuration) { m_tls = std::move(configuration); }

    quint16 port() const { return m_server.serverPort(); }

    // To the connection whose line is being answered, otherwise to the newest one.
    void write(const QByteArray &bytes);
    void writeBytewise(const QByteArray &bytes); // one byte per write, each flushed on its own
    void close();

    int connections() const { return int(m_sockets.size()); }
    bool anyOpen() const;
    QByteArray received() const { return m_received; }
    QList<QByteArray> lines() const;
    QList<Command> commands() const { return m_commands; }
    bool hasLine(const QByteArray &line) const { return lines().contains(line); }

private:
    void accept();
    void sendGreeting(QTcpSocket *socket, int number);
    void read(QTcpSocket *socket, int number);
    QTcpSocket *target() const;

    Responder m_responder;
    Greeting m_greeting;
    std::optional<QSslConfiguration> m_tls;
    SslLoopbackServer m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
    std::map<int, QByteArray> m_pending; // per connection: bytes after its last whole line
    QPointer<QTcpSocket> m_answering;
    QByteArray m_received;
    QList<Command> m_commands;
};
