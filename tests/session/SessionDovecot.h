#pragma once

#include "icloud/ICloudServer.h"
#include "protocols/IMAPClient.h"
#include "support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <functional>

// The run's Dovecot of the session's suites, as the iCloud accounts reach it.
inline QString sessionDovecotFile(const QString &name)
{
    QFile file(QDir(qEnvironmentVariable("MAVREL_DOVECOT_DIR")).filePath(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

inline ICloudServer sessionDovecot()
{
    ICloudServer server;
    server.imapHost = QStringLiteral("localhost");
    server.imapPort = sessionDovecotFile(QStringLiteral("port")).toUShort();
    server.caCertificates = QSslCertificate::fromPath(QDir(qEnvironmentVariable("MAVREL_DOVECOT_DIR")).filePath(QStringLiteral("ca.pem")));
    return server;
}

// A second IMAP session of the user, for seeding and for reading back what the session did.
inline void withDovecotClient(const ICloudServer &server, const QString &user, const std::function<void(IMAPClient &)> &body)
{
    const auto client = server.imapClient();
    runTask(client->connect());
    runTask(client->login(user, QStringLiteral("pw-") + user));
    body(*client);
    runTask(client->logout());
}
