#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

// A plain-TCP IMAP peer on loopback that plays a script, for the faults a real server will not
// produce on demand. Connections are numbered from 0 in arrival order.
class ScriptedIMAPServer {
public:
    struct Command {
        int connection;
        QByteArray tag;  // empty for DONE
        QByteArray name; // upper case: LOGIN, SELECT, IDLE, DONE, …
    };

    // What a new connection hears first; empty hangs up at once.
    std::function<QByteArray(int connection)> greeting = [](int) { return QByteArray("* OK ready\r\n"); };
    // The bytes answering one command line; empty sends nothing, hangUp closes the connection.
    std::function<QByteArray(const Command &)> answer = [](const Command &command) { return command.tag + " OK done\r\n"; };
    static QByteArray hangUp() { return QByteArrayLiteral("<hang up>"); }

    ScriptedIMAPServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { accept(); });
    }

    quint16 port() const { return m_server.serverPort(); }
    int connections() const { return int(m_sockets.size()); }
    bool anyOpen() const
    {
        for (const auto &socket : m_sockets)
            if (socket && socket->state() == QAbstractSocket::ConnectedState)
                return true;
        return false;
    }

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            const int number = connections();
            m_sockets.append(socket);
            const QByteArray hello = greeting(number);
            if (hello.isEmpty()) {
                socket->disconnectFromHost();
                continue;
            }
            socket->write(hello);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, number] { readLines(socket, number); });
        }
    }

    void readLines(QTcpSocket *socket, int number)
    {
        while (socket->canReadLine()) {
            const QByteArray line = socket->readLine().trimmed();
            Command command{number, {}, line.toUpper()};
            if (line.toUpper() != "DONE") {
                const auto words = line.split(' ');
                command.tag = words.value(0);
                command.name = words.value(1).toUpper();
            }
            const QByteArray reply = answer(command);
            if (reply == hangUp()) {
                socket->disconnectFromHost();
                return;
            }
            socket->write(reply);
        }
    }

    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
};
