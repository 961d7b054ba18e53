#include "ScriptedPeer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

ScriptedPeer::ScriptedPeer(Responder responder, QByteArray greeting) : m_responder(std::move(responder)), m_greeting(std::move(greeting))
{
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, this, &ScriptedPeer::accept);
}

void ScriptedPeer::write(const QByteArray &bytes)
{
    if (m_socket) {
        m_socket->write(bytes);
        m_socket->flush();
    }
}

void ScriptedPeer::writeBytewise(const QByteArray &bytes)
{
    for (const char byte : bytes) {
        if (!m_socket)
            return;
        m_socket->write(&byte, 1);
        m_socket->flush();
        m_socket->waitForBytesWritten(100);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void ScriptedPeer::close()
{
    if (m_socket)
        m_socket->disconnectFromHost();
}

void ScriptedPeer::accept()
{
    m_socket = m_server.nextPendingConnection();
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QObject::connect(m_socket, &QTcpSocket::readyRead, this, &ScriptedPeer::read);
    if (!m_greeting.isEmpty())
        write(m_greeting);
}

void ScriptedPeer::read()
{
    const QByteArray bytes = m_socket->readAll();
    m_received += bytes;
    m_pending += bytes;
    for (qsizetype end = m_pending.indexOf("\r\n"); end >= 0; end = m_pending.indexOf("\r\n")) {
        const QByteArray line = m_pending.first(end);
        m_pending.remove(0, end + 2);
        m_lines.append(line);
        if (m_responder)
            m_responder(*this, line);
    }
}
