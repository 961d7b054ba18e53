#pragma once

#include "icloud/ICloudServer.h"

#include <QDir>
#include <QFile>
#include <QSslCertificate>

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
