#include "FeedClient.h"
#include "SessionDovecot.h"
#include "SessionHarness.h"
#include "model/MailLink.h"

#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

// The newsletter folders of the Tuta account (the stand-in) and of an iCloud account (the run's
// Dovecot) as a feed reader sees them through the server the session starts, read with curl.
// dovecot users: feedlist feeditem feedread feedkeep

namespace {

using namespace std::chrono_literals;

const QByteArray newsletter = QByteArray(
    "From: =?utf-8?Q?De_Kr=C3=A4nt?= <nieuws@krant.example>\r\n"
    "To: lezer@localhost\r\n"
    "Subject: =?utf-8?Q?Nieuws_van_de_w=C3=A9ek?=\r\n"
    "Date: Sat, 26 Dec 2026 10:00:00 +0100\r\n"
    "Message-ID: <brief1@krant.example>\r\n"
    "List-Unsubscribe: <https://krant.example/af>\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "\r\n"
    "<p>Het nieuws van deze week.</p>\r\n");

// An iCloud account with one unread newsletter in its "Nieuwsbrieven", beside the stand-in's
// signed-in Tuta account.
class FeedDovecotTest : public ::testing::Test {
public:
    void start(const QString &name, const ICloudServer &at = sessionDovecot(), const QString &doveadmConfig = runConfig())
    {
        user = name;
        server = at;
        config = doveadmConfig;
        withClient([&](IMAPClient &client) {
            runTask(client.create(Feed::folderName()));
            runTask(client.append(Feed::folderName(), newsletter, QStringLiteral("()")));
        });
        harness.environment.icloudServer = server;
        ASSERT_TRUE(harness.keychain().saveICloud(user, QStringLiteral("pw-") + user));
        harness.signIn();
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        ASSERT_TRUE(waitUntil([&] { return feedFolder().has_value(); }, 20s));
        ASSERT_TRUE(reader.endpointPublished());
    }

    static QString runConfig() { return sessionDovecotFile(QStringLiteral("server")) + QStringLiteral("/dovecot.conf"); }

    Session &session() const { return harness.session(); }

    std::optional<Folder> feedFolder() const
    {
        for (const Folder &each : session().icloudFolders().value(user)) {
            if (each.isFeed())
                return each;
        }
        return std::nullopt;
    }

    // The item path of the account's newsletter.
    QString icloudPath() const
    {
        const Id naxo = *ICloudMail::naxoId(ICloudMail::mailId(user, Feed::folderName(), 1));
        return QStringLiteral("/feed/items/") + naxo.join(u'/');
    }

    void withClient(const std::function<void(IMAPClient &)> &body) const { withDovecotClient(server, user, body); }

    // The flags of the newsletter as Dovecot has them.
    QString flags() const
    {
        QProcess doveadm;
        doveadm.start(QStringLiteral("doveadm"), {"-c", config, "fetch", "-u", user, "flags", "mailbox", Feed::folderName(), "uid", "1"});
        EXPECT_TRUE(doveadm.waitForFinished(20000));
        return QString::fromUtf8(doveadm.readAllStandardOutput()).trimmed();
    }

    QJsonArray items() const
    {
        const FeedClient::Reply reply = reader.get(QStringLiteral("/feed/items"));
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return reply.json().array();
    }

    static QStringList ids(const QJsonArray &items)
    {
        QStringList found;
        for (const QJsonValue &each : items)
            found.append(each.toObject().value("id").toString());
        return found;
    }

    QString user;
    ICloudServer server;
    QString config;
    SessionHarness harness;
    FeedClient reader{harness.environment.feedEndpointFile.value_or(QString())};
};

TEST_F(FeedDovecotTest, TheListHoldsBothAccountsNewestFirstAndOnlyICloudWhileTutaIsNotSignedIn)
{
    start(QStringLiteral("feedlist"));
    const QJsonArray all = items();
    ASSERT_EQ(all.size(), 4);
    const QString naxo = icloudPath().mid(QStringLiteral("/feed/items/").size());
    EXPECT_TRUE(ids(all).contains(naxo));
    const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"));
    QString previous = QStringLiteral("9999");
    for (const QJsonValue &each : all) {
        const QJsonObject item = each.toObject();
        SCOPED_TRACE(item.value("id").toString().toStdString());
        const QString date = item.value("date").toString();
        EXPECT_TRUE(iso.match(date).hasMatch()) << date.toStdString();
        EXPECT_LE(date, previous);
        previous = date;
        const QUrl link(item.value("link").toString());
        EXPECT_EQ(link.scheme(), QStringLiteral("kelv"));
        EXPECT_FALSE(QUrlQuery(link).hasQueryItem(QStringLiteral("m")));
        EXPECT_FALSE(item.contains("html"));
    }
    const auto icloud = std::find_if(all.begin(), all.end(), [&](const QJsonValue &each) { return each.toObject().value("id") == naxo; });
    ASSERT_NE(icloud, all.end());
    EXPECT_EQ(icloud->toObject().value("title").toString(), QStringLiteral("Nieuws van de wéek"));
    EXPECT_EQ(icloud->toObject().value("author").toString(), QStringLiteral("De Kränt"));
    EXPECT_TRUE(icloud->toObject().value("unread").toBool());
    EXPECT_EQ(QUrlQuery(QUrl(icloud->toObject().value("link").toString())).queryItemValue(QStringLiteral("f")), Feed::folderName());

    // The web client reports a failure: the server runs on, with the iCloud items alone.
    harness.control(QStringLiteral("post"), {QJsonObject{{"kind", "failed"}, {"message", "kapot"}}});
    ASSERT_TRUE(waitUntil([&] { return session().state().kind == Session::State::Kind::failed; }));
    EXPECT_EQ(ids(items()), QStringList{naxo});
}

TEST_F(FeedDovecotTest, AnItemCarriesItsHtmlAndALinkWithItsMessageIdWithoutBeingMarkedRead)
{
    start(QStringLiteral("feeditem"));
    const FeedClient::Reply reply = reader.get(icloudPath());
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    const QJsonObject item = reply.json().object();
    EXPECT_EQ(item.value("title").toString(), QStringLiteral("Nieuws van de wéek"));
    EXPECT_EQ(item.value("author").toString(), QStringLiteral("De Kränt"));
    EXPECT_EQ(item.value("date").toString(), QStringLiteral("2026-12-26T09:00:00Z"));
    EXPECT_TRUE(item.value("html").toString().contains(QStringLiteral("Het nieuws van deze week.")));
    const QUrlQuery link(QUrl(item.value("link").toString()));
    EXPECT_EQ(link.queryItemValue(QStringLiteral("u")), user);
    EXPECT_EQ(MailLink::unbase64url(link.queryItemValue(QStringLiteral("m"))), QStringLiteral("<brief1@krant.example>"));
    EXPECT_FALSE(flags().contains(QStringLiteral("\\Seen")));
    // Not shown in the window: not known as unread.
    EXPECT_FALSE(item.value("unread").toBool());

    // A Tuta newsletter of the stand-in's folder, and a mail outside that folder.
    const QJsonArray all = items();
    const auto tuta = std::find_if(all.begin(), all.end(), [](const QJsonValue &each) { return !each.toObject().value("id").toString().startsWith("icloud-"); });
    ASSERT_NE(tuta, all.end());
    const FeedClient::Reply letter = reader.get(QStringLiteral("/feed/items/") + tuta->toObject().value("id").toString());
    ASSERT_EQ(letter.status, 200);
    EXPECT_FALSE(letter.json().object().value("html").toString().isEmpty());
    const Folder inbox = *std::find_if(session().folders().begin(), session().folders().end(), [](const Folder &each) { return each.kind == Folder::Kind::inbox; });
    const MailSummary plain = runTask(session().mail->mails(inbox, 1)).value(0);
    EXPECT_EQ(reader.get(QStringLiteral("/feed/items/") + plain.id.join(u'/')).status, 404);
    // Its read route changes nothing and succeeds.
    harness.control(QStringLiteral("clearCalls"));
    EXPECT_EQ(reader.postRead(QStringLiteral("/feed/items/") + plain.id.join(u'/'), plain.unread).status, 200);
    EXPECT_EQ(harness.callCount(QStringLiteral("markRead")), 0);
}

TEST_F(FeedDovecotTest, TheReadRouteSetsAndClearsSeenAndPatchesTheShownRowOnly)
{
    start(QStringLiteral("feedread"));
    const Folder feed = *feedFolder();
    session().selectFolder(feed);
    session().setMails(runTask(session().icloudAccount(user)->mails(feed, 50)));
    ASSERT_EQ(session().mails().size(), 1);
    ASSERT_TRUE(session().mails().first().unread);
    const Session::Counters counted{{feed.entries, 1}};
    session().setICloudUnread(counted);

    FeedClient::Reply reply = reader.postRead(icloudPath(), true);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, QByteArray(R"({"ok":true})"));
    EXPECT_TRUE(flags().contains(QStringLiteral("\\Seen")));
    EXPECT_FALSE(session().mails().first().unread);
    EXPECT_EQ(session().icloudUnread(), counted);

    reply = reader.postRead(icloudPath(), false);
    EXPECT_EQ(reply.status, 200);
    EXPECT_FALSE(flags().contains(QStringLiteral("\\Seen")));
    EXPECT_TRUE(session().mails().first().unread);
    EXPECT_TRUE(reader.get(icloudPath()).json().object().value("unread").toBool());

    // A Tuta newsletter is marked through the web client.
    const QJsonArray all = items();
    const auto tuta = std::find_if(all.begin(), all.end(), [](const QJsonValue &each) { return !each.toObject().value("id").toString().startsWith("icloud-"); });
    ASSERT_NE(tuta, all.end());
    const QString id = tuta->toObject().value("id").toString();
    harness.control(QStringLiteral("clearCalls"));
    EXPECT_EQ(reader.postRead(QStringLiteral("/feed/items/") + id, true).status, 200);
    EXPECT_EQ(harness.callCount(QStringLiteral("markRead")), 1);
    EXPECT_EQ(ids(items()).indexOf(id) >= 0, true);
    const QJsonArray after = items();
    const auto marked = std::find_if(after.begin(), after.end(), [&](const QJsonValue &each) { return each.toObject().value("id") == id; });
    ASSERT_NE(marked, after.end());
    EXPECT_FALSE(marked->toObject().value("unread").toBool());
}

TEST_F(FeedDovecotTest, KeepInInboxMovesAnICloudNewsletterBackAtOnce)
{
    start(QStringLiteral("feedkeep"));
    const Folder feed = *feedFolder();
    session().selectFolder(feed);
    session().setMails(runTask(session().icloudAccount(user)->mails(feed, 50)));
    const MailSummary mail = session().mails().value(0);
    session().setSelectedMailIDs({mail.id});
    session().keepInInbox();
    EXPECT_TRUE(session().mails().isEmpty());
    EXPECT_FALSE(session().held());
    EXPECT_TRUE(session().feed().keepInInbox.contains(QStringLiteral("nieuws@krant.example")));
    ASSERT_TRUE(session().notice());
    EXPECT_EQ(session().notice()->text, QStringLiteral("De Kränt blijft voortaan in je inbox"));
    ASSERT_TRUE(waitUntil([&] { return session().runningActions == 0; }, 20s));
    qint64 inbox = -1;
    withClient([&](IMAPClient &client) { inbox = runTask(client.select(QStringLiteral("INBOX"))); });
    EXPECT_EQ(inbox, 1);
}

// A Dovecot of this case alone, so it can be stopped.
TEST(FeedStoppedDovecotTest, AnAccountWhoseServerStoppedMakesTheListFail)
{
    QTemporaryDir dir;
    const QString script = QStringLiteral(MAVREL_SERVERS_DIR "/dovecot.sh");
    ASSERT_EQ(QProcess::execute(script, {"start", dir.path(), "feedstopped"}), 0);
    const auto file = [&](const QString &name) {
        QFile read(QDir(dir.path()).filePath(name));
        return read.open(QIODevice::ReadOnly) ? QString::fromUtf8(read.readAll()).trimmed() : QString();
    };
    ICloudServer own;
    own.imapHost = QStringLiteral("localhost");
    own.imapPort = file(QStringLiteral("port")).toUShort();
    own.caCertificates = QSslCertificate::fromPath(QDir(dir.path()).filePath(QStringLiteral("ca.pem")));

    struct Case : FeedDovecotTest {
        void TestBody() override {}
    } test;
    test.start(QStringLiteral("feedstopped"), own, file(QStringLiteral("server")) + QStringLiteral("/dovecot.conf"));
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    ASSERT_EQ(QProcess::execute(script, {"stop", dir.path()}), 0);
    const FeedClient::Reply reply = test.reader.get(QStringLiteral("/feed/items"));
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, QByteArray(R"({"error":"mavrel"})"));
}

} // namespace
