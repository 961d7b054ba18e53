#include "DovecotMailbox.h"
#include "NotificationDaemon.h"
#include "SessionDovecot.h"
#include "SessionHarness.h"
#include "platform/FreedesktopNotifier.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

// Snoozing iCloud mails into "Later" on the run's Dovecot and waking them back into the inbox,
// announced through a stand-in notification server on the test's private bus; the mailboxes
// are read back with the server's own admin tool.
// dovecot users: snoozeicloudwake snoozeicloudundo snoozeicloudredate snoozeicloudwithoutid

namespace {

using namespace std::chrono_literals;

const QByteArray hallo = "From: Ann <ann@voorbeeld.nl>\r\nTo: me@localhost\r\nSubject: Hallo\r\n"
                         "Date: Sat, 26 Dec 2026 10:00:00 +0100\r\nMessage-ID: <1@voorbeeld.nl>\r\n\r\nHoi.\r\n";

class SnoozeDovecotTest : public ::testing::Test {
protected:
    // Seeds one read message into `folder` and starts a session with the account, announcing
    // through the desktop's notifier.
    void start(const QString &name, const QString &folder, const QByteArray &message = hallo)
    {
        ASSERT_TRUE(daemon.isRunning());
        user = name;
        if (folder != QLatin1String("INBOX"))
            DovecotMailbox::doveadm({QStringLiteral("mailbox"), QStringLiteral("create"), QStringLiteral("-u"), user, folder});
        DovecotMailbox::save(user, QStringLiteral("pw-") + user, message, folder);
        DovecotMailbox::doveadm({QStringLiteral("flags"), QStringLiteral("add"), QStringLiteral("-u"), user, QStringLiteral("\\Seen"),
            QStringLiteral("mailbox"), folder, QStringLiteral("ALL")});
        harness.environment.icloudServer = sessionDovecot();
        harness.environment.notifier = std::make_shared<FreedesktopNotifier>(QDBusConnection::sessionBus(), harness.clock);
        ASSERT_TRUE(harness.keychain().saveICloud(user, QStringLiteral("pw-") + user));
        harness.start();
        ASSERT_TRUE(waitUntil([&] { return !session().icloudFolders().value(user).isEmpty(); }, 20s));
    }

    Session &session() const { return harness.session(); }

    std::optional<Folder> known(const std::function<bool(const Folder &)> &which) const
    {
        for (const Folder &each : session().icloudFolders().value(user)) {
            if (which(each))
                return each;
        }
        return std::nullopt;
    }
    Folder inbox() const { return known([](const Folder &each) { return each.kind == Folder::Kind::inbox; }).value_or(Folder()); }
    std::optional<Folder> later() const { return known([](const Folder &each) { return each.isLater(); }); }

    // Shows the folder's list as the server has it and selects its mail.
    MailSummary showAndSelect(const Folder &folder)
    {
        session().selectFolder(folder);
        session().setMails(runTask(session().icloudAccount(user)->mails(folder, 50)));
        EXPECT_EQ(session().mails().size(), 1);
        const MailSummary mail = session().mails().value(0);
        session().setSelectedMailIDs({mail.id});
        return mail;
    }

    void advance(std::chrono::milliseconds by)
    {
        drainEvents();
        harness.clock.advance(by);
        drainEvents();
    }

    bool queuesDone() const
    {
        return waitUntil([&] { return session().runningActions == 0; }, 20s);
    }

    QStringList serverFolders() const { return DovecotMailbox::mailboxes(user); }
    qsizetype messagesIn(const QString &folder) const { return DovecotMailbox::uids(user, folder).size(); }
    qsizetype unseenIn(const QString &folder) const
    {
        return DovecotMailbox::doveadm({QStringLiteral("search"), QStringLiteral("-u"), user, QStringLiteral("mailbox"), folder, QStringLiteral("UNSEEN")}).size();
    }

    Date inTwentyMinutes() const { return session().now().addingSeconds(20 * 60); }

    NotificationDaemon daemon;
    LogCapture log;
    QString user;
    SessionHarness harness;
};

TEST_F(SnoozeDovecotTest, AMailWaitsInANewLaterAndComesBackUnreadWithOneNotification)
{
    start(QStringLiteral("snoozeicloudwake"), QStringLiteral("INBOX"));
    ASSERT_FALSE(later());
    const MailSummary mail = showAndSelect(inbox());
    const Date until = inTwentyMinutes();
    session().snoozeSelected(until);
    EXPECT_TRUE(session().mails().isEmpty());
    ASSERT_TRUE(session().notice());
    EXPECT_TRUE(session().notice()->text.startsWith(QLatin1String("Terug op ")));

    // Held for 10 s: nothing on the server yet.
    advance(9900ms);
    EXPECT_EQ(messagesIn(QStringLiteral("INBOX")), 1);
    EXPECT_FALSE(serverFolders().contains(QStringLiteral("Later")));
    advance(100ms);
    ASSERT_TRUE(queuesDone());
    EXPECT_EQ(messagesIn(QStringLiteral("INBOX")), 0);
    EXPECT_EQ(messagesIn(QStringLiteral("Later")), 1);
    ASSERT_TRUE(later());

    // Recorded under its new id in "Later", with the Message-ID that finds it again.
    ASSERT_EQ(session().snoozes().entries.size(), 1);
    const SnoozeStore::Entry entry = session().snoozes().entries.first();
    EXPECT_EQ(entry.mailId, ICloudMail::mailId(user, QStringLiteral("Later"), 1));
    EXPECT_NE(entry.mailId, mail.id);
    EXPECT_EQ(entry.until, until);
    EXPECT_EQ(entry.messageId, QStringLiteral("<1@voorbeeld.nl>"));
    QFile file(harness.environment.snoozeFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).array(),
        (QJsonArray{QJsonObject{{QStringLiteral("mailId"), QJsonArray::fromStringList(entry.mailId)},
            {QStringLiteral("until"), until.secondsSince2001}, {QStringLiteral("messageId"), QStringLiteral("<1@voorbeeld.nl>")}}}));

    // The alarm steps on 300 s at a time (1190 s to go) until the mail is due.
    for (int step = 0; step < 3; ++step) {
        advance(300s);
        EXPECT_EQ(session().snoozes().entries.size(), 1);
    }
    advance(300s);
    ASSERT_TRUE(waitUntil([&] { return session().snoozes().entries.isEmpty(); }, 20s));
    EXPECT_GE(session().now(), until);
    EXPECT_EQ(messagesIn(QStringLiteral("INBOX")), 1);
    EXPECT_EQ(unseenIn(QStringLiteral("INBOX")), 1);
    EXPECT_EQ(messagesIn(QStringLiteral("Later")), 0);
    EXPECT_TRUE(log.contains(Logging::subsystem() + QStringLiteral(".session"), QStringLiteral("icloud: woke a snoozed mail")));
    ASSERT_TRUE(daemon.waitForCalls(QStringLiteral("Notify"), 1));
    // Anything the refreshed inbox announces comes later and is the same mail, not announced again.
    advance(1s);
    waitUntil([] { return false; }, 500ms);
    const QList<QVariantList> notes = daemon.calls(QStringLiteral("Notify"));
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes.first().value(3).toString(), QStringLiteral("Ann"));
    EXPECT_EQ(notes.first().value(4).toString(), QStringLiteral("Hallo"));
    EXPECT_FALSE(session().wakeTimer);
}

TEST_F(SnoozeDovecotTest, UndoInTheHoldMovesAndRecordsNothing)
{
    start(QStringLiteral("snoozeicloudundo"), QStringLiteral("INBOX"));
    const MailSummary mail = showAndSelect(inbox());
    session().snoozeSelected(inTwentyMinutes());
    advance(5s);
    session().undoHeldAction();
    ASSERT_EQ(session().mails().size(), 1);
    EXPECT_EQ(session().mails().first().id, mail.id);
    advance(10s);
    ASSERT_TRUE(queuesDone());
    EXPECT_EQ(messagesIn(QStringLiteral("INBOX")), 1);
    EXPECT_FALSE(serverFolders().contains(QStringLiteral("Later")));
    EXPECT_FALSE(later());
    EXPECT_TRUE(session().snoozes().entries.isEmpty());
    EXPECT_FALSE(QFile::exists(harness.environment.snoozeFile()) && !SnoozeStore(harness.environment.snoozeFile()).entries.isEmpty());
}

TEST_F(SnoozeDovecotTest, InsideLaterASnoozeOnlyRecordsTheNewDate)
{
    start(QStringLiteral("snoozeicloudredate"), QStringLiteral("Later"));
    ASSERT_TRUE(later());
    const MailSummary mail = showAndSelect(*later());
    const Date until = inTwentyMinutes();
    session().snoozeSelected(until);
    EXPECT_FALSE(session().held());
    EXPECT_FALSE(session().notice());
    ASSERT_TRUE(waitUntil([&] { return !session().snoozes().entries.isEmpty(); }, 20s));
    const SnoozeStore::Entry entry = session().snoozes().entries.first();
    EXPECT_EQ(entry.mailId, mail.id);
    EXPECT_EQ(entry.until, until);
    EXPECT_EQ(entry.messageId, QStringLiteral("<1@voorbeeld.nl>"));
    EXPECT_EQ(session().mails().size(), 1);
    EXPECT_EQ(messagesIn(QStringLiteral("Later")), 1);
    EXPECT_TRUE(session().wakeTimer);
}

TEST_F(SnoozeDovecotTest, AMailWithoutMessageIdComesBackToTheList)
{
    QByteArray withoutId = hallo;
    withoutId.replace("Message-ID: <1@voorbeeld.nl>\r\n", "");
    start(QStringLiteral("snoozeicloudwithoutid"), QStringLiteral("INBOX"), withoutId);
    const MailSummary mail = showAndSelect(inbox());
    session().snoozeSelected(inTwentyMinutes());
    advance(10s);
    ASSERT_TRUE(queuesDone());
    ASSERT_TRUE(session().notice());
    EXPECT_EQ(session().notice()->text, QStringLiteral("Snoozen is mislukt. De mail staat weer in de lijst."));
    ASSERT_EQ(session().mails().size(), 1);
    EXPECT_EQ(session().mails().first().id, mail.id);
    EXPECT_EQ(messagesIn(QStringLiteral("INBOX")), 1);
    EXPECT_TRUE(session().snoozes().entries.isEmpty());
}

} // namespace
