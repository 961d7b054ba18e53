#pragma once

#include "TestMails.h"
#include "icloud/ICloudMail.h"
#include "helpers/QtPrinters.h"
#include "support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

// A test against the run's Dovecot, as one of its mail users: the user is named after the test
// (lower case), so tests running side by side never share a mailbox.
class DovecotAccount : public ::testing::Test {
protected:
    static QString dovecotDir() { return qEnvironmentVariable("MAVREL_DOVECOT_DIR"); }

    static QString readFile(const QString &name)
    {
        QFile file(QDir(dovecotDir()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    }

    // A file of the running server: its configuration or its log.
    static QString serverFile(const QString &name) { return QDir(readFile(QStringLiteral("server"))).filePath(name); }

    static QString log()
    {
        QFile file(serverFile(QStringLiteral("dovecot.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    static ICloudServer server()
    {
        ICloudServer server;
        server.imapHost = QStringLiteral("localhost");
        server.imapPort = readFile(QStringLiteral("port")).toUShort();
        server.caCertificates = QSslCertificate::fromPath(QDir(dovecotDir()).filePath(QStringLiteral("ca.pem")));
        return server;
    }

    QString user() const
    {
        return QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).toLower();
    }
    virtual QString password() const { return QStringLiteral("pw-") + user(); }

    std::shared_ptr<ICloudMail> account() const { return std::make_shared<ICloudMail>(user(), password(), server()); }

    // A second, independent session of the same user, as another mail client would have.
    std::shared_ptr<IMAPClient> otherSession() const
    {
        const auto client = server().imapClient();
        runTask(client->connect());
        runTask(client->login(user(), password()));
        return client;
    }

    // Stores a message in a mailbox of the user; returns its UID there.
    void seed(const QString &folder, const QByteArray &message, const QString &flags = QStringLiteral("()")) const
    {
        const auto client = otherSession();
        runTask(client->append(folder, message, flags));
        runTask(client->logout());
    }

    // How many times the user has logged in so far.
    qsizetype logins() const
    {
        return log().count(QRegularExpression(QStringLiteral("Login: user=<%1>").arg(QRegularExpression::escape(user()))));
    }

    Folder folder(const QString &name, Folder::Kind kind = Folder::Kind::custom) const
    {
        return Folder{ICloudMail::folderId(user(), name), name, kind, ICloudMail::idPrefix() + user() + u'/' + name, std::nullopt};
    }
    Folder inbox() const { return folder(QStringLiteral("INBOX"), Folder::Kind::inbox); }
};
