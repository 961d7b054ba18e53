#include "SessionDovecot.h"
#include "SessionHarness.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// The iCloud accounts stored in the keychain, started by the session against the run's Dovecot.
// dovecot users: sessionloadsstoredaccounts sessionkeepstheerrorofarefusedaccount

namespace {

// Adds an unread mail to the inbox; the inbox's unread count afterwards.
qint64 seedUnread(const ICloudServer &server, const QString &user)
{
    const auto client = server.imapClient();
    runTask(client->connect());
    runTask(client->login(user, QStringLiteral("pw-") + user));
    runTask(client->append(QStringLiteral("INBOX"),
        QByteArray("From: Ann <ann@voorbeeld.nl>\r\nTo: ") + user.toUtf8()
            + QByteArray("@localhost\r\nSubject: Hallo\r\nDate: Sat, 26 Dec 2026 10:00:00 +0100\r\nMessage-ID: <1@voorbeeld.nl>\r\n\r\nHoi.\r\n"),
        QStringLiteral("()")));
    const qint64 unseen = runTask(client->unseen(QStringLiteral("INBOX")));
    runTask(client->logout());
    return unseen;
}

TEST(SessionICloudTest, StoredAccountsLoadTheirFoldersAndCounters)
{
    const QString user = QStringLiteral("sessionloadsstoredaccounts");
    const ICloudServer server = sessionDovecot();
    const qint64 unseen = seedUnread(server, user);
    ASSERT_GE(unseen, 1);
    SessionHarness harness;
    harness.environment.icloudServer = server;
    ASSERT_TRUE(harness.keychain().saveICloud(user, QStringLiteral("pw-") + user));
    Session &session = harness.start();
    ASSERT_EQ(session.icloudAccounts().size(), 1);
    EXPECT_EQ(session.icloudAccounts().first()->user(), user);
    ASSERT_TRUE(waitUntil([&] { return session.icloudUnread().contains(QStringLiteral("icloud:") + user + QStringLiteral("/INBOX")); }, std::chrono::seconds(20)));
    const Session::Folders folders = session.icloudFolders().value(user);
    ASSERT_FALSE(folders.isEmpty());
    EXPECT_EQ(folders.first().kind, Folder::Kind::inbox);
    EXPECT_EQ(folders.first().id, ICloudMail::folderId(user, QStringLiteral("INBOX")));
    EXPECT_EQ(session.icloudUnread().value(QStringLiteral("icloud:") + user + QStringLiteral("/INBOX")), unseen);
    EXPECT_TRUE(session.icloudErrors().isEmpty());

    // Accounts are loaded once.
    session.startICloud();
    EXPECT_EQ(session.icloudAccounts().size(), 1);
}

TEST(SessionICloudTest, ARefusedAccountKeepsItsErrorText)
{
    LogCapture log;
    const QString user = QStringLiteral("sessionkeepstheerrorofarefusedaccount");
    SessionHarness harness;
    harness.environment.icloudServer = sessionDovecot();
    ASSERT_TRUE(harness.keychain().saveICloud(user, QStringLiteral("fout")));
    Session &session = harness.start();
    ASSERT_TRUE(waitUntil([&] { return session.icloudErrors().contains(user); }, std::chrono::seconds(20)));
    EXPECT_TRUE(session.icloudFolders().isEmpty());
    const QString text = session.icloudErrors().value(user);
    EXPECT_FALSE(text.contains(QLatin1String("fout"))) << text.toStdString();
    EXPECT_TRUE(log.contains(Logging::subsystem() + QStringLiteral(".icloud"), QStringLiteral("icloud folders failed: ") + text));
}

} // namespace
