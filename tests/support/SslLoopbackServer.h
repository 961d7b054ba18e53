#pragma once

#include <QSslSocket>
#include <QTcpServer>

// A loopback listener whose connections are QSslSocket, plain until the test starts encryption
// on them: at once for implicit TLS, after the reply to STARTTLS otherwise.
class SslLoopbackServer : public QTcpServer {
public:
    QSslSocket *nextPendingSslConnection() { return static_cast<QSslSocket *>(nextPendingConnection()); }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (socket->setSocketDescriptor(descriptor))
            addPendingConnection(socket);
        else
            delete socket;
    }
};
