#include "SessionDovecot.h"
#include "SessionHarness.h"
#include "support/LogCapture.h"

#include <QJsonArray>
#include <gtest/gtest.h>

// Newsletters of an iCloud account (the run's Dovecot) beside the stand-in's Tuta account:
// filing after the Tuta filing, and the move of "always to the feed".
// dovecot users: nlfiling nlalways

namespace {

using namespace std::chrono_literals;

QByteArray message(const QString &from, const QString &subject, bool newsletter)
{
    QByteArray text = "From: " + from.toUtf8() + "\r\nTo: lezer@localhost\r\nSubject: " + subject.toUtf8()
        + "\r\nDate: Sat, 26 Dec 2026 10:00:00 +0100\r\nMessage-ID: <" + subject.toUtf8().toHex() + "@voorbeeld.nl>\r\n";
    if (newsletter)
        text += "List-Unsubscribe: <https://krant.example/af>\r\n";
    return text + "Content-Type: text/plain; charset=utf-8\r\n\r\nHallo.\r\n";
}

class NewslettersDovecotTest : public ::testing::Test {
protected:
    // An inbox with a plain mail, then a newsletter when asked (after the start's refresh, which
    // would file it); no newsletter folder yet.
    void start(const QString &name, bool withNewsletter)
    {
        user = name;
        server = sessionDovecot();
        append(QStringLiteral("Ann <ann@voorbeeld.nl>"), QStringLiteral("Hallo"), false);
        harness.environment.icloudServer = server;
        ASSERT_TRUE(harness.keychain().saveICloud(user, QStringLiteral("pw-") + user));
        harness.signIn();
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        ASSERT_TRUE(waitUntil([&] { return inbox().has_value() && session().icloudSeenUID.contains(user); }, 20s));
        if (withNewsletter)
            append(QStringLiteral("Krant <nieuws@krant.example>"), QStringLiteral("Editie 1"), true);
    }

    void append(const QString &from, const QString &subject, bool newsletter) const
    {
        withDovecotClient(server, user, [&](IMAPClient &client) {
            runTask(client.append(QStringLiteral("INBOX"), message(from, subject, newsletter), QStringLiteral("()")));
        });
    }

    Session &session() const { return harness.session(); }

    std::optional<Folder> inbox() const
    {
        for (const Folder &each : session().icloudFolders().value(user)) {
            if (each.kind == Folder::Kind::inbox)
                return each;
        }
        return std::nullopt;
    }

    qint64 messagesIn(const QString &folder) const
    {
        qint64 count = -1;
        withDovecotClient(server, user, [&](IMAPClient &client) { count = runTask(client.select(folder)); });
        return count;
    }

    qsizetype lineAt(const QString &text) const
    {
        const auto lines = log.lines();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines.at(i).text == text)
                return i;
        }
        return -1;
    }

    QString user;
    ICloudServer server;
    LogCapture log;
    SessionHarness harness;
};

TEST_F(NewslettersDovecotTest, AnInboxListFilesTheTutaNewslettersFirstThenTheICloudOnes)
{
    start(QStringLiteral("nlfiling"), true);
    const Session::Mails icloud = runTask(session().icloudAccount(user)->mails(*inbox(), 50));
    ASSERT_EQ(icloud.size(), 2);
    const Folder tutaInbox = *std::find_if(session().folders().begin(), session().folders().end(), [](const Folder &each) { return each.kind == Folder::Kind::inbox; });
    Session::Mails list = runTask(session().mail->mails(tutaInbox, 50));
    list.append(icloud);
    // The Tuta move is slow: the iCloud filing still waits for it.
    harness.control(QStringLiteral("delay"), {"move", 500});

    runTask(session().fileNewsletters(list));
    const qsizetype tuta = lineAt(QStringLiteral("feed: filed 3 newsletters"));
    const qsizetype then = lineAt(QStringLiteral("icloud feed: filed 1 newsletters"));
    ASSERT_GE(tuta, 0);
    ASSERT_GE(then, 0);
    EXPECT_LT(tuta, then);
    EXPECT_EQ(messagesIn(Feed::folderName()), 1);
    EXPECT_EQ(messagesIn(QStringLiteral("INBOX")), 1);
    EXPECT_TRUE(session().hasFeedFolder());
}

TEST_F(NewslettersDovecotTest, AlwaysToFeedHoldsTheMoveIntoAFolderMadeForIt)
{
    start(QStringLiteral("nlalways"), false);
    session().selectFolder(*inbox());
    session().setMails(runTask(session().icloudAccount(user)->mails(*inbox(), 50)));
    const auto &shown = session().mails();
    const auto plain = std::find_if(shown.begin(), shown.end(), [](const MailSummary &each) { return each.senderAddress == QLatin1String("ann@voorbeeld.nl"); });
    ASSERT_NE(plain, shown.end());
    const MailSummary mail = *plain;
    session().setSelectedMailIDs({mail.id});

    session().alwaysToFeed();
    EXPECT_TRUE(session().feed().alwaysFeed.contains(QStringLiteral("ann@voorbeeld.nl")));
    ASSERT_TRUE(session().notice());
    EXPECT_EQ(session().notice()->text, QStringLiteral("Ann gaat voortaan naar Nieuwsbrieven"));
    ASSERT_TRUE(session().held());
    EXPECT_TRUE(session().mails().isEmpty());
    EXPECT_EQ(messagesIn(QStringLiteral("INBOX")), 1);

    harness.clock.advance(10s);
    ASSERT_TRUE(waitUntil([&] { return !session().held() && session().runningActions == 0; }, 20s));
    EXPECT_EQ(messagesIn(QStringLiteral("INBOX")), 0);
    EXPECT_EQ(messagesIn(Feed::folderName()), 1);
    const Session::Folders folders = session().icloudFolders().value(user);
    EXPECT_TRUE(std::any_of(folders.begin(), folders.end(), [](const Folder &each) { return each.isFeed(); }));
}

} // namespace
