#include "RawClient.h"

#include "support/RunTask.h"

#include <QNetworkProxy>

#include <gtest/gtest.h>
#include <sys/socket.h>

RawClient::RawClient(quint16 port)
{
    QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { m_received += m_socket.readAll(); });
    m_socket.setProxy(QNetworkProxy::NoProxy);
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(m_socket.waitForConnected(5000)) << m_socket.errorString().toStdString();
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void RawClient::send(const QByteArray &bytes)
{
    m_socket.write(bytes);
    while (m_socket.bytesToWrite() > 0 && m_socket.waitForBytesWritten(5000)) {
    }
}

void RawClient::sendByteByByte(const QByteArray &bytes)
{
    for (char byte : bytes)
        send(QByteArray(1, byte));
}

void RawClient::finishSending()
{
    ::shutdown(int(m_socket.socketDescriptor()), SHUT_WR);
}

QByteArray RawClient::receiveUntilClosed(std::chrono::milliseconds timeout)
{
    EXPECT_TRUE(waitUntil([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, timeout))
        << "the server kept the connection open";
    m_received += m_socket.readAll();
    return m_received;
}

QByteArray exchange(quint16 port, const QByteArray &request)
{
    RawClient client(port);
    client.send(request);
    client.finishSending();
    return client.receiveUntilClosed();
}
