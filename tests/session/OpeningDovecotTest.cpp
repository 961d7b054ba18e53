#include "OpeningSession.h"
#include "icloud/TestMails.h"

#include <QDir>

// Opening, counting and fetching ahead with an iCloud account on the run's Dovecot beside the
// Tuta stand-in. Each case has a mail user named after it.
// dovecot users: anicloudmailopenswhiletutaissignedout amailgoneontheserverleavesthelist
// dovecot users: amailgoneunderasearchemptiestheselection countersofbothaccountsmaketheunifiedinbox
// dovecot users: afailedtutafetchleavestheicloudaccountgoing

namespace {

using namespace std::chrono_literals;

class OpeningDovecotTest : public OpeningSession {
protected:
    static QString dovecotFile(const QString &name)
    {
        QFile file(QDir(qEnvironmentVariable("MAVREL_DOVECOT_DIR")).filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    }

    static QString user() { return QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).toLower(); }

    void beforeStart() override
    {
        server.imapHost = QStringLiteral("localhost");
        server.imapPort = dovecotFile(QStringLiteral("port")).toUShort();
        server.caCertificates = QSslCertificate::fromPath(QDir(qEnvironmentVariable("MAVREL_DOVECOT_DIR")).filePath(QStringLiteral("ca.pem")));
        // Two read mails and one unread.
        for (int n = 1; n <= 3; ++n)
            seed(plainMail(QStringLiteral("Bericht %1").arg(n), QStringLiteral("<%1@voorbeeld.nl>").arg(n)), n < 3 ? QStringLiteral("(\\Seen)") : QStringLiteral("()"));
        harness.environment.icloudServer = server;
        ASSERT_TRUE(harness.keychain().saveICloud(user(), QStringLiteral("pw-") + user()));
    }

    // Another mail client's session on the account.
    std::shared_ptr<IMAPClient> otherSession() const
    {
        const auto client = server.imapClient();
        runTask(client->connect());
        runTask(client->login(user(), QStringLiteral("pw-") + user()));
        return client;
    }

    void seed(const QByteArray &message, const QString &flags) const
    {
        const auto client = otherSession();
        runTask(client->append(QStringLiteral("INBOX"), message, flags));
        runTask(client->logout());
    }

    // Another client removes the mail for good. The account's own connection may go on serving a
    // message it has not heard of being expunged, so it starts afresh.
    void expunge(const MailSummary &mail) const
    {
        const auto client = otherSession();
        runTask(client->select(QStringLiteral("INBOX")));
        runTask(client->deleteFinally({ICloudMail::parse(mail.id)->uid}));
        runTask(client->logout());
        runTask(session().icloudAccounts().first()->close());
    }

    Folder icloudInbox() const
    {
        waitUntil([&] { return !session().icloudFolders().value(user()).isEmpty(); }, 20s);
        const Session::Folders folders = session().icloudFolders().value(user());
        return folders.isEmpty() ? Folder() : folders.first();
    }

    void showICloudInbox()
    {
        const Folder inbox = icloudInbox();
        ASSERT_EQ(inbox.kind, Folder::Kind::inbox);
        session().selectFolder(inbox);
        session().setMails(runTask(session().icloudMails(inbox)));
        ASSERT_EQ(session().mails().size(), 3);
    }

    ICloudServer server;
};

TEST_F(OpeningDovecotTest, AnICloudMailOpensWhileTutaIsSignedOut)
{
    runTask(session().logout());
    ASSERT_EQ(session().state(), Kind::loggedOut);
    showICloudInbox();
    const MailSummary mail = session().mails().at(1);
    ASSERT_TRUE(openMail(mail));
    EXPECT_TRUE(session().details()->html.contains(QLatin1String("Hallo daar")));
    EXPECT_TRUE(timed(QStringLiteral("icloud details text")));
    EXPECT_TRUE(timed(QStringLiteral("icloud details sanitized")));
    EXPECT_TRUE(waitUntil([&] { return stored(mail); }));
}

TEST_F(OpeningDovecotTest, AMailGoneOnTheServerLeavesTheList)
{
    showICloudInbox();
    const MailSummary gone = session().mails().at(1);
    expunge(gone);
    select({gone});
    ASSERT_TRUE(advanceUntil([&] { return logged(QStringLiteral("details: mail no longer in its folder, reloading")); }));
    // The selection moves on to a neighbour that is still there, and the list comes back fresh.
    ASSERT_TRUE(waitUntil([&] { return session().mails().size() == 2 && !session().loadInFlight(); }));
    EXPECT_EQ(session().selectedMailIDs().size(), 1);
    EXPECT_FALSE(session().selectedMailIDs().contains(gone.id));
    EXPECT_FALSE(session().error());
}

TEST_F(OpeningDovecotTest, AMailGoneUnderASearchEmptiesTheSelection)
{
    showICloudInbox();
    const MailSummary gone = session().mails().at(0);
    expunge(gone);
    session().setSearchResults(Session::Mails{gone});
    select({gone});
    ASSERT_TRUE(advanceUntil([&] { return logged(QStringLiteral("details: mail no longer in its folder, reloading")); }));
    ASSERT_TRUE(waitUntil([&] { return session().selectedMailIDs().isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return session().mails().size() == 2 && !session().loadInFlight(); }));
    EXPECT_FALSE(session().error());
}

TEST_F(OpeningDovecotTest, CountersOfBothAccountsMakeTheUnifiedInbox)
{
    const Folder icloud = icloudInbox();
    ASSERT_TRUE(waitUntil([&] { return session().icloudUnread().contains(icloud.entries); }, 20s));
    ASSERT_EQ(session().icloudUnread().value(icloud.entries), 1);

    const Folder tutaInbox = folder(Folder::Kind::inbox);
    postCounter(tutaInbox.id.at(1), 7);
    ASSERT_TRUE(waitUntil([&] { return session().unread().value(tutaInbox.id.at(1)) == 7; }));
    EXPECT_EQ(session().unreadCount(Folder::unifiedInbox()), 8);
    EXPECT_EQ(harness.badge->current(), QStringLiteral("8"));
}

TEST_F(OpeningDovecotTest, AFailedTutaFetchLeavesTheICloudAccountGoing)
{
    const Folder icloud = icloudInbox();
    const Session::Mails icloudMails = runTask(session().icloudMails(icloud));
    session().cache.store(icloudMails, icloud);
    const Folder tutaInbox = folder(Folder::Kind::inbox);
    show(tutaInbox);
    session().setMails(session().mails().mid(0, 12));
    harness.control(QStringLiteral("failNext"), {QStringLiteral("mailDetails"), QStringLiteral("ConnectionError"), QStringLiteral("weg")});
    session().scheduleFetchAhead();
    advance(300ms);
    ASSERT_TRUE(waitUntil([&] { return timed(QStringLiteral("fetch ahead 15 wanted")); }, 20s));
    EXPECT_EQ(callsOf(QStringLiteral("mailDetails")).size(), 5);
    for (const MailSummary &mail : icloudMails)
        EXPECT_TRUE(stored(mail)) << mail.subject.toStdString();
}

} // namespace
