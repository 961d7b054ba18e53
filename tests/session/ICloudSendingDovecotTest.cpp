/*
 * Sends through a session with one iCloud account and checks the outcome from outside it.
 * sendICloud returns an error text, or nothing once the message is accepted; an accepted message
 * waits ten seconds on the harness clock as the pending send, and undoSend can take it back until
 * then. After the wait the submission runs against a real server in real time, so the cases wait
 * for a log line or a spool file before they check. A failed submission brings the message back
 * into the window with a notice.
 */
#include "ICloudAccountSession.h"
#include "icloud/TestMails.h"

#include <QJsonArray>
#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

// Sending from an iCloud account with its 10-second undo, against the run's Dovecot and
// submission server: what arrives is read from the server's spool and the account's folders.
// dovecot users: sendreply@localhost sendundo@localhost sendlimit@localhost sendrefused@localhost
// dovecot users: sendoverlap@localhost sendlogout@localhost sendquit@localhost

namespace {

using namespace std::chrono_literals;

class ICloudSendingTest : public ICloudAccountSession {
protected:
    // The envelope's recipients and the raw message are kept apart because they differ on purpose:
    // a Bcc address belongs in the first and not in the second.
    struct Submitted {
        QStringList recipients;
        QByteArray message;
    };

    // What the submission server took from this account, in arrival order.
    QList<Submitted> submitted() const
    {
        QList<Submitted> found;
        const QDir spool(QDir(smtpDir()).filePath(QStringLiteral("spool")));
        QStringList names = spool.entryList({QStringLiteral("*.eml")}, QDir::Files);
        // Sorted by the number before the dot. As plain text "10.eml" would come before "9.eml"
        // and the arrival order would be lost.
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.section(u'.', 0, 0).toInt() < b.section(u'.', 0, 0).toInt(); });
        for (const QString &name : std::as_const(names)) {
            // The spool outlives the server: what an earlier run left is older than this case.
            if (QFileInfo(spool.filePath(name)).lastModified() < started)
                continue;
            // Each message has a file pair with the same number: 7.eml goes with 7.json, which
            // holds the sender and the recipients.
            QFile envelope(spool.filePath(name.section(u'.', 0, 0) + QStringLiteral(".json")));
            QFile message(spool.filePath(name));
            // A pair that is not complete yet is passed over, and a caller that polls finds it on
            // a later round.
            if (!envelope.open(QIODevice::ReadOnly) || !message.open(QIODevice::ReadOnly))
                continue;
            // The spool is shared by all senders, so other accounts are filtered out. Unreadable
            // JSON gives an empty object, whose sender does not match either.
            const QJsonObject object = QJsonDocument::fromJson(envelope.readAll()).object();
            if (object.value(QLatin1String("from")).toString() != user)
                continue;
            QStringList to;
            for (const QJsonValue &each : object.value(QLatin1String("to")).toArray())
                to << each.toString();
            found.append({to, message.readAll()});
        }
        return found;
    }

    // Starts a new message on each call. Cases tell messages apart by id, so one that is sent
    // again or compared later has to be kept and not written anew.
    Compose written(const QString &to = QStringLiteral("piet@example.org"), const QString &subject = QStringLiteral("Plannen")) const
    {
        Compose message = Compose::new_();
        message.to = to;
        message.subject = subject;
        message.text = QStringLiteral("Tot morgen");
        message.from = user;
        return message;
    }

    // Opens the window with the message and sends it, as the window does.
    std::optional<QString> send(const Compose &message)
    {
        // The window has to hold the message first, as a successful send is expected to close it.
        // An empty result means the message was accepted, not that it has been submitted.
        session().setCompose(message);
        return runTask(session().sendICloud(message));
    }

    // Lets the clock run until the submission of every waiting send has ended.
    bool submissionsEnd(qsizetype count)
    {
        // `count` is the total for the whole case, not for the latest send: after one failure the
        // next call has to ask for 2. Each poll also moves the clock by 200 ms, so an undo wait
        // still running would be used up here.
        return waitUntil([&] {
            harness.clock.advance(200ms);
            drainEvents();
            // The pending send is cleared when the submission starts, so that alone does not prove
            // the end; the log line does.
            return session().pendingICloudSend() == std::nullopt && sentOrFailed() >= count;
        }, 30s);
    }

    qsizetype sentOrFailed() const
    {
        // Successes and failures count alike, and the caller checks which of them it was.
        const auto lines = log.lines();
        return std::count_if(lines.begin(), lines.end(), [](const LogCapture::Line &line) {
            return line.text.startsWith(QLatin1String("icloud sent (")) || line.text.startsWith(QLatin1String("icloud send failed: "));
        });
    }

    // The flags of the inbox's messages, as doveadm reads them on the server.
    QString inboxFlags() const
    {
        QProcess doveadm;
        // The configuration file is named so that doveadm talks to this run's server and not to
        // one installed on the machine.
        doveadm.start(QStringLiteral("doveadm"), {QStringLiteral("-c"), sessionDovecotFile(QStringLiteral("server")) + QStringLiteral("/dovecot.conf"),
            QStringLiteral("fetch"), QStringLiteral("-u"), user, QStringLiteral("flags"), QStringLiteral("mailbox"), QStringLiteral("INBOX"), QStringLiteral("all")});
        EXPECT_TRUE(doveadm.waitForFinished(20000));
        return QString::fromUtf8(doveadm.readAllStandardOutput());
    }

    qint64 messagesIn(const QString &folder) const
    {
        // Uses a connection of its own, so the number comes from the server and not from what the
        // session has stored. Selecting a folder yields its message count.
        const auto client = otherSession();
        const qint64 count = runTask(client->select(folder));
        runTask(client->logout());
        return count;
    }

    // Set when the fixture is built, before anything is sent. The 10 ms of slack keep a new spool
    // file from looking too old when its file time is rounded down.
    QDateTime started = QDateTime::currentDateTime().addMSecs(-10);

    bool undoOffered() const
    {
        // The first test guards the other two, which would otherwise read an empty notice.
        return session().notice() && session().notice()->text == QStringLiteral("Verstuurd vanaf ") + user && session().notice()->canUndo;
    }
};

TEST_F(ICloudSendingTest, AReplyGoesOutAfterTenSecondsToEveryRecipient)
{
    use(QStringLiteral("sendreply@localhost"));
    seed(plainMail(QStringLiteral("Vraag"), QStringLiteral("<vraag@voorbeeld.nl>"), QStringLiteral("Kom je ook?")));
    start(QStringLiteral("sendreply@localhost"));
    ASSERT_TRUE(harness.waitForWorker());
    const MailSummary original = listed(known(Folder::Kind::inbox)).value(0);
    // The reply is built from these details, which supply the quoted text and the reference to the
    // original that are checked below.
    const MailDetails details = runTask(session().icloudDetails(original, false));
    Compose reply(Compose::Kind::reply, original, details, {user});
    reply.to = QStringLiteral("Piet <piet@example.org>");
    reply.cc = QStringLiteral("cor@example.org");
    reply.bcc = QStringLiteral("geheim@example.org");
    reply.text = QStringLiteral("Ja, graag");
    reply.from = user;

    EXPECT_EQ(send(reply), std::nullopt);
    // The window closes and sending ends as soon as the message is accepted, although nothing has
    // left yet.
    EXPECT_FALSE(session().compose());
    EXPECT_FALSE(session().sending());
    EXPECT_TRUE(undoOffered());
    EXPECT_TRUE(session().canUndoSend());
    // Together with the 100 ms below this makes exactly ten seconds, so both sides of the limit
    // are checked.
    advance(9900ms);
    EXPECT_TRUE(submitted().isEmpty()) << "nothing before the ten seconds";
    EXPECT_TRUE(session().pendingICloudSend());

    advance(100ms);
    EXPECT_FALSE(session().pendingICloudSend());
    EXPECT_FALSE(session().notice()) << "the notice ends with the wait";
    ASSERT_TRUE(submissionsEnd(1));
    const auto sent = submitted();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().recipients, (QStringList{QStringLiteral("piet@example.org"), QStringLiteral("cor@example.org"), QStringLiteral("geheim@example.org")}));
    const QByteArray &message = sent.first().message;
    // The hidden recipient is in the envelope above, yet neither the header nor the address may
    // appear anywhere in the message.
    EXPECT_FALSE(message.contains("\nBcc:")) << message.toStdString();
    EXPECT_FALSE(message.contains("geheim@example.org"));
    // The line ends on both sides make this match a whole header line and not part of another.
    EXPECT_TRUE(message.contains("\r\nIn-Reply-To: <vraag@voorbeeld.nl>\r\n")) << message.toStdString();
    EXPECT_TRUE(message.contains("Kom je ook?")) << "the quote of the original";
    EXPECT_EQ(messagesIn(QStringLiteral("Sent Messages")), 1);
    // The inbox holds just the original, so the flag can belong to no other mail.
    EXPECT_TRUE(inboxFlags().contains(QLatin1String("\\Answered"))) << inboxFlags().toStdString();
    EXPECT_TRUE(log.contains(Logging::subsystem() + QStringLiteral(".icloud"), QStringLiteral("icloud sent (reply, 0 attachments)")));
    // To, Cc and Bcc are each remembered, which makes three.
    EXPECT_EQ(session().sentRecipients.entries.size(), 3);
}

TEST_F(ICloudSendingTest, UndoJustBeforeTheEndSendsNothingAndReopensTheMessage)
{
    start(QStringLiteral("sendundo@localhost"));
    // Has to live until the end of the case, since the message refers to the file by its path.
    QTemporaryDir files;
    QFile attached(files.filePath(QStringLiteral("plan.txt")));
    ASSERT_TRUE(attached.open(QIODevice::WriteOnly));
    attached.write("het plan");
    // Closed before sending, so that the content has been written to disk.
    attached.close();
    Compose message = written();
    message.cc = QStringLiteral("cor@example.org");
    message.files = {QUrl::fromLocalFile(attached.fileName())};
    ASSERT_EQ(send(message), std::nullopt);
    advance(9500ms);

    runTask(session().undoSend());

    ASSERT_TRUE(session().compose());
    // The same id shows that it is the sent message itself and not a new one with the same text.
    EXPECT_EQ(session().compose()->id(), message.id());
    EXPECT_EQ(session().compose()->to, message.to);
    EXPECT_EQ(session().compose()->cc, message.cc);
    EXPECT_EQ(session().compose()->subject, message.subject);
    EXPECT_EQ(session().compose()->text, message.text);
    EXPECT_EQ(session().compose()->files, message.files);
    EXPECT_EQ(session().compose()->from, user);
    EXPECT_FALSE(session().notice());
    EXPECT_FALSE(session().pendingICloudSend());
    EXPECT_TRUE(log.contains(Logging::subsystem() + QStringLiteral(".session"), QStringLiteral("icloud send undone")));
    // This brings the clock to 14.5 seconds, well past the time at which the message would have
    // gone.
    advance(5s);
    // A condition that stays false just keeps the event loop running for half a second of real
    // time, so a submission that had started could still reach the spool.
    waitUntil([] { return false; }, 500ms);
    EXPECT_TRUE(submitted().isEmpty());
}

TEST_F(ICloudSendingTest, AttachmentsMayTogetherBeTwentyMebibytesAndNoMore)
{
    start(QStringLiteral("sendlimit@localhost"));
    QTemporaryDir files;
    auto file = [&](const QString &name, qint64 size) {
        // resize sets the length without writing any content, which is enough because the limit is
        // about size. The file closes when the lambda returns.
        QFile made(files.filePath(name));
        EXPECT_TRUE(made.open(QIODevice::WriteOnly));
        EXPECT_TRUE(made.resize(size));
        return QUrl::fromLocalFile(made.fileName());
    };
    Compose message = written();
    // 20971520 is 20 × 1024 × 1024. One byte less plus the one-byte file is exactly the limit,
    // which is still allowed.
    message.files = {file(QStringLiteral("groot.bin"), 20971520 - 1), file(QStringLiteral("klein.txt"), 1)};
    EXPECT_EQ(send(message), std::nullopt);
    EXPECT_TRUE(session().pendingICloudSend());
    // Takes the accepted send back, so that the check for no pending send below concerns the
    // refused one.
    runTask(session().undoSend());

    // Now 20971519 + 2 = 20971521 bytes, one more than allowed.
    message.files.last() = file(QStringLiteral("iets groter.txt"), 2);
    session().setCompose(message);
    EXPECT_EQ(runTask(session().sendICloud(message)), u"Bijlagen samen groter dan 20 MB");
    EXPECT_FALSE(session().sending());
    EXPECT_TRUE(session().compose()) << "the window stays open";
    EXPECT_FALSE(session().pendingICloudSend());

    // This file was never made. The send has to return some error text, whose wording is left
    // open.
    message.files.last() = QUrl::fromLocalFile(files.filePath(QStringLiteral("weg.txt")));
    const auto unreadable = runTask(session().sendICloud(message));
    ASSERT_TRUE(unreadable);
    EXPECT_FALSE(unreadable->isEmpty());
    EXPECT_FALSE(session().sending());
}

TEST_F(ICloudSendingTest, ARefusedSubmissionReopensTheMessageWithoutReplacingAnOpenWindow)
{
    start(QStringLiteral("sendrefused@localhost"));
    // The submission server turns this recipient down with a 550 reply, and that code has to show
    // up in the notice.
    const Compose refused = written(QStringLiteral("refuse@example.org"));
    ASSERT_EQ(send(refused), std::nullopt);
    advance(10s);
    ASSERT_TRUE(submissionsEnd(1));
    ASSERT_TRUE(session().compose());
    EXPECT_EQ(session().compose()->id(), refused.id());
    ASSERT_TRUE(session().notice());
    EXPECT_TRUE(session().notice()->text.startsWith(QLatin1String("Versturen mislukt: "))) << session().notice()->text.toStdString();
    EXPECT_TRUE(session().notice()->text.contains(QLatin1String("550"))) << session().notice()->text.toStdString();
    EXPECT_FALSE(session().notice()->canUndo);

    // Sent again, and the user writes another message meanwhile: that window stays.
    ASSERT_EQ(send(refused), std::nullopt);
    Compose other = written(QStringLiteral("jan@example.org"), QStringLiteral("Iets anders"));
    // Opened during the wait of the second attempt, so the window is taken when the failure comes
    // in.
    session().setCompose(other);
    advance(10s);
    // Two, because the first refusal is still in the log.
    ASSERT_TRUE(submissionsEnd(2));
    ASSERT_TRUE(session().compose());
    EXPECT_EQ(session().compose()->id(), other.id());
    EXPECT_TRUE(session().notice()->text.startsWith(QLatin1String("Versturen mislukt: ")));
    // Closing the other window makes room, and the failed message appears at once without further
    // waiting.
    session().setCompose(std::nullopt);
    ASSERT_TRUE(session().compose()) << "the failed message follows";
    EXPECT_EQ(session().compose()->id(), refused.id());
}

TEST_F(ICloudSendingTest, ASecondSendKeepsItsUndoWhenTheFirstGoesOut)
{
    start(QStringLiteral("sendoverlap@localhost"));
    ASSERT_EQ(send(written(QStringLiteral("piet@example.org"), QStringLiteral("Eerste"))), std::nullopt);
    advance(5s);
    const Compose second = written(QStringLiteral("piet@example.org"), QStringLiteral("Tweede"));
    ASSERT_EQ(send(second), std::nullopt);
    // The clock stands at ten seconds: the first message is due now, the second, sent at five, not
    // until fifteen.
    advance(5s);
    ASSERT_TRUE(session().pendingICloudSend()) << "the second still waits";
    EXPECT_EQ(session().pendingICloudSend()->compose.id(), second.id());
    EXPECT_TRUE(session().canUndoSend());

    // Takes back the second message alone; the first has already gone to its submission.
    runTask(session().undoSend());
    EXPECT_EQ(session().compose()->id(), second.id());
    ASSERT_TRUE(waitUntil([&] { return submitted().size() == 1; }, 20s));
    // Passes the second message's fifteen seconds, so it would have been sent by now if the undo
    // had not held.
    advance(10s);
    waitUntil([] { return false; }, 500ms);
    const auto sent = submitted();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent.first().message.contains("Subject: Eerste"));
}

TEST_F(ICloudSendingTest, ATutaLogoutLeavesTheWaitingSendAlone)
{
    start(QStringLiteral("sendlogout@localhost"), true);
    ASSERT_EQ(send(written()), std::nullopt);
    advance(3s);
    // Signs out of Tuta alone. The iCloud send does not depend on that sign-in and keeps its undo.
    runTask(session().logout());
    ASSERT_EQ(session().state(), Session::State::Kind::loggedOut);
    EXPECT_TRUE(session().pendingICloudSend());
    EXPECT_TRUE(session().canUndoSend());
    // 3 + 7 makes ten seconds from the send, so the logout neither shortened nor restarted the
    // wait.
    advance(7s);
    ASSERT_TRUE(submissionsEnd(1));
    EXPECT_EQ(submitted().size(), 1);
}

TEST_F(ICloudSendingTest, AtQuitAWaitingSendGoesAtOnce)
{
    start(QStringLiteral("sendquit@localhost"));
    EXPECT_EQ(session().submitPendingICloudSend(), std::nullopt) << "nothing to wait for";
    ASSERT_EQ(send(written(QStringLiteral("piet@example.org"), QStringLiteral("Eerste"))), std::nullopt);
    advance(2s);
    ASSERT_EQ(send(written(QStringLiteral("piet@example.org"), QStringLiteral("Tweede"))), std::nullopt);

    // Covers both waiting messages, although the second was sent while the first still had eight
    // seconds to go.
    const auto quitting = session().submitPendingICloudSend();
    ASSERT_TRUE(quitting);
    // The clock is not moved during this wait, so the messages cannot have gone because their ten
    // seconds ran out.
    ASSERT_TRUE(waitUntil([&] { return submitted().size() == 2; }, 20s)) << "both go without their wait";
    EXPECT_FALSE(session().pendingICloudSend());
    // The returned task may end later than the arrival in the spool. Its end is awaited before the
    // saved copies in the sent folder are counted.
    ASSERT_TRUE(waitUntil([&] {
        harness.clock.advance(200ms);
        return quitting->isFinished();
    }, 20s));
    EXPECT_EQ(messagesIn(QStringLiteral("Sent Messages")), 2);
}

} // namespace
