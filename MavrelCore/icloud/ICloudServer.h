#pragma once

#include "protocols/IMAPClient.h"

#include <QList>
#include <QSslCertificate>
#include <QString>

// Where an iCloud account's mail servers are, and which certificates to trust besides the
// system's. Every connection of the account is made from this one value; certificates are always
// verified.
struct ICloudServer {
    QString imapHost = defaultIMAPHost();
    quint16 imapPort = 993;
    QString smtpHost = defaultSMTPHost();
    quint16 smtpPort = 587;
    QList<QSslCertificate> caCertificates;

    static QString defaultIMAPHost(); // the public iCloud Mail IMAP server
    static QString defaultSMTPHost(); // the public iCloud Mail submission server

    // A new, unconnected client for the IMAP server over TLS.
    std::shared_ptr<IMAPClient> imapClient() const;

    // A new, unconnected client, owned by whoever holds it.
    static std::shared_ptr<IMAPClient> makeClient(const QString &host, quint16 port, bool tls, const QList<QSslCertificate> &caCertificates);
};
