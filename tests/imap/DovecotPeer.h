#pragma once

#include "protocols/IMAPClient.h"

#include <QFile>
#include <QSslCertificate>
#include <QString>
#include <memory>

// The Dovecot that the test fixture started (tests/servers/dovecot.sh): its port and CA come from
// its run folder; each test signs in as a user of its own.
namespace DovecotPeer {

inline QString folder()
{
    return QStringLiteral(MAVREL_DOVECOT_DIR);
}

inline quint16 port()
{
    QFile file(folder() + u"/port"_qs);
    return file.open(QIODevice::ReadOnly) ? quint16(file.readAll().trimmed().toUInt()) : 0;
}

inline std::unique_ptr<IMAPClient> client(IMAPClient::Options options = {})
{
    options.caCertificates = QSslCertificate::fromPath(folder() + u"/ca.pem"_qs);
    return std::make_unique<IMAPClient>(u"localhost"_qs, port(), true, options);
}

inline QString password(const QString &user)
{
    return u"pw-"_qs + user;
}

} // namespace DovecotPeer
