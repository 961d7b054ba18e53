#include "ScriptedIMAPPeer.h"

#include <QCoreApplication>
#include <QEventLoop>

ScriptedIMAPPeer::ScriptedIMAPPeer(Responder responder, QByteArray greeting)
    : m_responder(std::move(responder)), m_greeting([greeting = std::move(greeting)](int) { return greeting; })
{
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, this, &ScriptedIMAPPeer::accept);
}

void ScriptedIMAPPeer::reply(Replies replies)
{
    m_responder = [replies = std::move(replies)](ScriptedIMAPPeer &peer, const Command &command) {
        const QByteArray bytes = replies(command);
        if (bytes == hangUp())
            peer.close();
        else
            peer.write(bytes);
    };
}

QTcpSocket *ScriptedIMAPPeer::target() const
{
    if (m_answering)
        return m_answering;
    return m_sockets.isEmpty() ? nullptr : m_sockets.last().data();
}

void ScriptedIMAPPeer::write(const QByteArray &bytes)
{
    if (QTcpSocket *socket = target(); socket && !bytes.isEmpty()) {
        socket->write(bytes);
        socket->flush();
    }
}

void ScriptedIMAPPeer::writeBytewise(const QByteArray &bytes)
{
    const QPointer<QTcpSocket> socket = target();
    for (const char byte : bytes) {
        if (!socket)
            return;
        socket->write(&byte, 1);
        socket->flush();
        socket->waitForBytesWritten(100);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void ScriptedIMAPPeer::close()
{
    if (QTcpSocket *socket = target())
        socket->disconnectFromHost();
}

bool ScriptedIMAPPeer::anyOpen() const
{
    for (const auto &socket : m_sockets)
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            return true;
    return false;
}

QList<QByteArray> ScriptedIMAPPeer::lines() const
{
    QList<QByteArray> lines;
    for (const Command &command : m_commands)
        lines.append(command.line);
    return lines;
}

void ScriptedIMAPPeer::accept()
{
    while (QSslSocket *socket = m_server.nextPendingSslConnection()) {
        const int number = connections();
        m_sockets.append(socket);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, number] { read(socket, number); });
        // A closed connection goes, so that a long run holds only the open ones.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (!m_tls) {
            sendGreeting(socket, number);
            continue;
        }
        socket->setSslConfiguration(*m_tls);
        QObject::connect(socket, &QSslSocket::encrypted, this, [this, socket, number] { sendGreeting(socket, number); });
        socket->startServerEncryption();
    }
}

void ScriptedIMAPPeer::sendGreeting(QTcpSocket *socket, int number)
{
    const QByteArray greeting = m_greeting(number);
    if (greeting == hangUp()) {
        socket->disconnectFromHost();
        return;
    }
    socket->write(greeting);
    socket->flush();
}

void ScriptedIMAPPeer::read(QTcpSocket *socket, int number)
{
    const QPointer<QTcpSocket> alive = socket;
    const QByteArray bytes = socket->readAll();
    m_received += bytes;
    QByteArray &pending = m_pending[number];
    pending += bytes;
    for (qsizetype end = pending.indexOf("\r\n"); end >= 0; end = pending.indexOf("\r\n")) {
        Command command{number, pending.first(end), {}, {}};
        pending.remove(0, end + 2);
        const auto words = command.line.split(' ');
        if (command.line.toUpper() == "DONE") {
            command.name = "DONE";
        } else {
            command.tag = words.value(0);
            command.name = words.value(1).toUpper();
        }
        m_commands.append(command);
        if (!m_responder)
            continue;
        const QPointer<QTcpSocket> previous = m_answering;
        m_answering = socket;
        m_responder(*this, command);
        m_answering = previous;
        if (!alive || alive->state() != QAbstractSocket::ConnectedState)
            return;
    }
}
