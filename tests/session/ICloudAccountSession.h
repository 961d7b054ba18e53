#pragma once

#include "SessionDovecot.h"
#include "SessionHarness.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

// A session with one iCloud account in its keychain, on the run's Dovecot and submission
// server; the account's mail user is named by the case. Tuta is signed in only when a case asks.
class ICloudAccountSession : public ::testing::Test {
protected:
    // The submission server knows one password; its users ("send…") have it in Dovecot too.
    static QString passwordOf(const QString &user)
    {
        return user.startsWith(QLatin1String("send")) ? QStringLiteral("geheim") : QStringLiteral("pw-") + user;
    }

    static QString smtpDir() { return qEnvironmentVariable("MAVREL_SMTP_DIR"); }

    // The run's Dovecot, and the submission server when it runs; both CAs trusted.
    static ICloudServer servers()
    {
        ICloudServer both = sessionDovecot();
        QFile info(QDir(smtpDir()).filePath(QStringLiteral("server.json")));
        if (!smtpDir().isEmpty() && info.open(QIODevice::ReadOnly)) {
            const QJsonObject object = QJsonDocument::fromJson(info.readAll()).object();
            both.smtpHost = QStringLiteral("localhost");
            both.smtpPort = quint16(object.value(QLatin1String("port")).toInt());
            both.caCertificates += QSslCertificate::fromPath(object.value(QLatin1String("ca")).toString());
        }
        return both;
    }

    // Names the case's mail user, so that mail can be seeded before the session starts.
    void use(const QString &name)
    {
        user = name;
        server = servers();
    }

    // Stores the account and starts the session; its folders are loaded before this returns.
    void start(const QString &name, bool signIn = false)
    {
        use(name);
        harness.environment.icloudServer = server;
        ASSERT_TRUE(harness.keychain().saveICloud(user, passwordOf(user)));
        if (signIn)
            harness.signIn();
        else
            harness.start();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_TRUE(waitUntil([&] { return !session().icloudFolders().value(user).isEmpty(); }, std::chrono::seconds(20)));
    }

    Session &session() const { return harness.session(); }
    std::shared_ptr<ICloudMail> account() const { return session().icloudAccount(user); }

    // Another mail client's session on the account.
    std::shared_ptr<IMAPClient> otherSession() const
    {
        const auto client = server.imapClient();
        runTask(client->connect());
        runTask(client->login(user, passwordOf(user)));
        return client;
    }

    void seed(const QByteArray &message, const QString &flags = QStringLiteral("()"), const QString &folder = QStringLiteral("INBOX")) const
    {
        const auto client = otherSession();
        runTask(client->append(folder, message, flags));
        runTask(client->logout());
    }

    Folder known(Folder::Kind kind) const
    {
        for (const Folder &each : session().icloudFolders().value(user)) {
            if (each.kind == kind)
                return each;
        }
        ADD_FAILURE() << "no folder of that kind";
        return {};
    }

    // The folder's mails as the server lists them, newest first.
    Session::Mails listed(const Folder &folder) const { return runTask(account()->mails(folder, 50)); }

    // Moves the session's clock on, with the event loop given a turn before and after.
    void advance(std::chrono::milliseconds by)
    {
        drainEvents();
        harness.clock.advance(by);
        drainEvents();
    }

    LogCapture log;
    SessionHarness harness;
    ICloudServer server;
    QString user;
};
