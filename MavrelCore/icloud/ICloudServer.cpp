#include "icloud/ICloudServer.h"

QString ICloudServer::defaultIMAPHost()
{
    return QStringLiteral("imap.mail.me.com");
}

QString ICloudServer::defaultSMTPHost()
{
    return QStringLiteral("smtp.mail.me.com");
}

std::shared_ptr<IMAPClient> ICloudServer::imapClient() const
{
    return makeClient(imapHost, imapPort, true, caCertificates);
}

std::shared_ptr<IMAPClient> ICloudServer::makeClient(const QString &host, quint16 port, bool tls, const QList<QSslCertificate> &caCertificates)
{
    IMAPClient::Options options;
    options.caCertificates = caCertificates;
    // Deleted from the event loop: the last owner may let go inside one of the client's own
    // resumptions.
    return std::shared_ptr<IMAPClient>(new IMAPClient(host, port, tls, options), [](IMAPClient *client) {
        client->deleteLater();
    });
}
