#include "SessionDovecot.h"
#include "SessionHarness.h"
#include "model/BodyStore.h"
#include "support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

// Archive, delete and read state of iCloud mails against the run's Dovecot, checked from a
// second IMAP session.
// dovecot users: actionsarchiveknown actionsarchivefound actionsfinaldelete actionsmixedfailure actionsrefusedstore

namespace {

using namespace std::chrono_literals;

class ActionsDovecotTest : public ::testing::Test {
protected:
    // Seeds one unread message into `folder` and starts a session with the account.
    void start(const QString &name, const QString &folder)
    {
        user = name;
        server = sessionDovecot();
        withClient([&](IMAPClient &client) {
            if (folder == QLatin1String("Projecten"))
                runTask(client.create(folder));
            runTask(client.append(folder,
                QByteArray("From: Ann <ann@voorbeeld.nl>\r\nTo: ") + user.toUtf8()
                    + QByteArray("@localhost\r\nSubject: Hallo\r\nDate: Sat, 26 Dec 2026 10:00:00 +0100\r\nMessage-ID: <1@voorbeeld.nl>\r\n\r\nHoi.\r\n"),
                QStringLiteral("()")));
        });
        harness.environment.icloudServer = server;
        ASSERT_TRUE(harness.keychain().saveICloud(user, QStringLiteral("pw-") + user));
        harness.start();
        ASSERT_TRUE(waitUntil([&] { return !session().icloudFolders().value(user).isEmpty(); }, 20s));
    }

    Session &session() const { return harness.session(); }

    Folder known(Folder::Kind kind) const
    {
        for (const Folder &each : session().icloudFolders().value(user)) {
            if (each.kind == kind)
                return each;
        }
        ADD_FAILURE() << "no such folder";
        return {};
    }

    // Shows the folder's list as the server has it and selects its first mail.
    MailSummary showAndSelect(const Folder &folder)
    {
        session().selectFolder(folder);
        session().setMails(runTask(session().icloudAccount(user)->mails(folder, 50)));
        EXPECT_FALSE(session().mails().isEmpty());
        const MailSummary mail = session().mails().value(0);
        session().setSelectedMailIDs({mail.id});
        return mail;
    }

    void withClient(const std::function<void(IMAPClient &)> &body) const { withDovecotClient(server, user, body); }

    qint64 messagesIn(const QString &folder) const
    {
        qint64 count = -1;
        withClient([&](IMAPClient &client) { count = runTask(client.select(folder)); });
        return count;
    }

    void storeBody(const MailSummary &mail) const
    {
        MailDetails details;
        details.html = QStringLiteral("<p>Hoi.</p>");
        runTask(session().bodies->store(details, mail));
        ASSERT_TRUE(stored(mail));
    }

    bool stored(const MailSummary &mail) const
    {
        return QFile::exists(harness.environment.bodiesFolder() + u'/' + BodyStore::relativeKey(mail.id));
    }

    bool queuesDone() const
    {
        return waitUntil([&] { return session().runningActions == 0; }, 20s);
    }

    QString user;
    ICloudServer server;
    SessionHarness harness;
};

TEST_F(ActionsDovecotTest, ArchivingIntoTheKnownArchiveDeletesTheStoredBody)
{
    start(QStringLiteral("actionsarchiveknown"), QStringLiteral("INBOX"));
    const MailSummary mail = showAndSelect(known(Folder::Kind::inbox));
    storeBody(mail);
    session().archiveSelected();
    EXPECT_TRUE(session().mails().isEmpty());
    session().commitHeldAction();
    ASSERT_TRUE(queuesDone());
    EXPECT_EQ(messagesIn(QStringLiteral("INBOX")), 0);
    EXPECT_EQ(messagesIn(QStringLiteral("Archive")), 1);
    EXPECT_FALSE(stored(mail));
    EXPECT_FALSE(session().notice());
}

TEST_F(ActionsDovecotTest, AnArchiveNotYetKnownIsFoundOnTheServerAndTheFoldersReload)
{
    start(QStringLiteral("actionsarchivefound"), QStringLiteral("INBOX"));
    const Folder archive = known(Folder::Kind::archive);
    Session::Folders without = session().icloudFolders().value(user);
    without.removeAll(archive);
    session().setICloudFolders({{user, without}});
    showAndSelect(known(Folder::Kind::inbox));
    session().archiveSelected();
    session().commitHeldAction();
    ASSERT_TRUE(queuesDone());
    EXPECT_EQ(messagesIn(QStringLiteral("Archive")), 1);
    EXPECT_TRUE(waitUntil([&] { return session().icloudFolders().value(user).contains(archive); }, 20s));
}

TEST_F(ActionsDovecotTest, AFinalDeleteInTheTrashExpungesAndForgetsTheBody)
{
    start(QStringLiteral("actionsfinaldelete"), QStringLiteral("Deleted Messages"));
    const MailSummary mail = showAndSelect(known(Folder::Kind::trash));
    storeBody(mail);
    session().deleteSelected();
    ASSERT_TRUE(session().confirmFinalDelete());
    EXPECT_EQ(session().mails().size(), 1);
    session().setConfirmFinalDelete(false);
    session().performDelete();
    session().commitHeldAction();
    ASSERT_TRUE(queuesDone());
    EXPECT_EQ(messagesIn(QStringLiteral("Deleted Messages")), 0);
    EXPECT_FALSE(stored(mail));
}

TEST_F(ActionsDovecotTest, AMixedArchiveBringsBackOnlyTheFailingAccountsMail)
{
    start(QStringLiteral("actionsmixedfailure"), QStringLiteral("INBOX"));
    harness.signIn();
    const MailSummary icloud = showAndSelect(known(Folder::Kind::inbox));
    const Session::Folders tutaFolders = runTask(session().mail->folders());
    const auto inbox = std::find_if(tutaFolders.begin(), tutaFolders.end(), [](const Folder &each) { return each.kind == Folder::Kind::inbox; });
    ASSERT_NE(inbox, tutaFolders.end());
    session().setFolders(tutaFolders);
    const Session::Mails tutaInbox = runTask(session().mail->mails(*inbox, 50));
    ASSERT_FALSE(tutaInbox.isEmpty());
    const MailSummary tuta = tutaInbox.first();
    session().selectFolder(Folder::unifiedInbox());
    session().setMails(Session::reinsert({icloud}, {tuta}));
    session().setSelectedMailIDs({icloud.id, tuta.id});
    harness.control(QStringLiteral("failNext"), {QStringLiteral("archive"), QStringLiteral("ConnectionError")});
    session().archiveSelected();
    EXPECT_TRUE(session().mails().isEmpty());
    session().commitHeldAction();
    ASSERT_TRUE(queuesDone());
    ASSERT_EQ(session().mails().size(), 1);
    EXPECT_EQ(session().mails().first().id, tuta.id);
    EXPECT_EQ(messagesIn(QStringLiteral("Archive")), 1);
    ASSERT_TRUE(session().notice());
    EXPECT_EQ(session().notice()->text, QStringLiteral("Archiveren is mislukt. De mail staat weer in de lijst."));
}

TEST_F(ActionsDovecotTest, ARefusedReadChangeIsTurnedBackWithoutAReload)
{
    start(QStringLiteral("actionsrefusedstore"), QStringLiteral("Projecten"));
    Folder projecten;
    for (const Folder &each : session().icloudFolders().value(user)) {
        if (each.name == QLatin1String("Projecten"))
            projecten = each;
    }
    ASSERT_FALSE(projecten.name.isEmpty());
    const MailSummary mail = showAndSelect(projecten);
    ASSERT_TRUE(mail.unread);
    // The folder goes on the server meanwhile: the change is refused.
    QProcess doveadm;
    doveadm.start(QStringLiteral("doveadm"), {QStringLiteral("-c"), sessionDovecotFile(QStringLiteral("server")) + QStringLiteral("/dovecot.conf"),
        QStringLiteral("mailbox"), QStringLiteral("delete"), QStringLiteral("-u"), user, QStringLiteral("Projecten")});
    ASSERT_TRUE(doveadm.waitForFinished(20000));
    ASSERT_EQ(doveadm.exitCode(), 0) << doveadm.readAllStandardError().toStdString();
    session().setUnread(false, {mail});
    EXPECT_FALSE(session().mails().first().unread);
    ASSERT_TRUE(queuesDone());
    EXPECT_TRUE(session().mails().first().unread);
    ASSERT_TRUE(session().notice());
    EXPECT_EQ(session().notice()->text, QStringLiteral("Gelezen of ongelezen markeren is mislukt"));
    EXPECT_FALSE(session().reloadTask());
}

} // namespace
