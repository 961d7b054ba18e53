#include "ScriptedPeer.h"

ScriptedPeer::ScriptedPeer(QMap<QByteArray, Answer> overrides, Answer greeting)
{
    m_answers = {
        {"EHLO", {"250-scripted\r\n250-PIPELINING\r\n250 AUTH PLAIN\r\n"}},
        {"STARTTLS", {"220 go ahead\r\n"}},
        {"AUTH", {"235 ok\r\n"}},
        {"MAIL", {"250\r\n"}},
        {"RCPT", {"250 ok\r\n"}},
        {"DATA", {"354 go\r\n"}},
        {".", {"250 queued\r\n"}},
        {"QUIT", {"221 bye\r\n"}},
    };
    m_answers.insert(overrides);
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this, greeting] {
        m_socket = m_server.nextPendingSslConnection();
        ++m_connections;
        connect(m_socket, &QTcpSocket::disconnected, this, [this] { m_clientClosed = true; });
        connect(m_socket, &QTcpSocket::readyRead, this, [this] {
            const QByteArray bytes = m_socket->readAll();
            m_received += bytes;
            if (!m_socket->isEncrypted())
                m_plain += bytes;
            m_pending += bytes;
            for (qsizetype end = m_pending.indexOf("\r\n"); end >= 0 && m_socket; end = m_pending.indexOf("\r\n")) {
                const QByteArray line = m_pending.first(end);
                m_pending.remove(0, end + 2);
                answer(line);
            }
        });
        send(greeting);
    });
}

void ScriptedPeer::answer(const QByteArray &line)
{
    if (m_inData) {
        if (line == ".") {
            m_inData = false;
            send(m_answers.value("."));
        }
        return;
    }
    const QByteArray verb = line.split(' ').value(0).toUpper();
    m_inData = verb == "DATA";
    if (m_socket->isEncrypted() && m_afterTLS.contains(verb))
        send(m_afterTLS.value(verb));
    else
        send(m_answers.value(verb, {"500 unknown\r\n"}));
}

void ScriptedPeer::offerTLS(QSslConfiguration configuration, QMap<QByteArray, Answer> afterTLS,
                            std::function<void(QSslSocket &)> handshakeDone)
{
    m_tls = std::move(configuration);
    m_afterTLS = std::move(afterTLS);
    m_handshakeDone = std::move(handshakeDone);
}

void ScriptedPeer::send(const Answer &answer)
{
    if (!m_socket)
        return;
    m_socket->write(answer.bytes);
    if (answer.close)
        m_socket->disconnectFromHost();
    if (answer.startTLS && m_tls) {
        m_socket->flush();
        m_socket->setSslConfiguration(*m_tls);
        connect(m_socket, &QSslSocket::encrypted, this, [this] {
            if (m_handshakeDone)
                m_handshakeDone(*m_socket);
        });
        m_socket->startServerEncryption();
    }
}
