#include "FeedClient.h"
#include "LocalFeed.h"
#include "SessionHarness.h"
#include "feed/FeedServer.h"

// The feed provider of a session that is gone: the server it served goes on answering, with
// nothing in it.

namespace {

TEST(LocalFeedTest, ASessionThatIsGoneGivesTheEmptyAnswers)
{
    SessionHarness harness;
    const QString endpoint = harness.path(QStringLiteral("own-feed.json"));
    FeedServer server(std::make_shared<LocalFeed>(&harness.start()), endpoint);
    server.start();
    harness.stop();

    const FeedClient reader(endpoint);
    ASSERT_TRUE(reader.endpointPublished());
    const FeedClient::Reply list = reader.get(QStringLiteral("/feed/items"));
    EXPECT_EQ(list.status, 200);
    EXPECT_EQ(list.body, QByteArray("[]"));
    const FeedClient::Reply item = reader.get(QStringLiteral("/feed/items/demo-mails-a/000000000042"));
    EXPECT_EQ(item.status, 404);
    EXPECT_EQ(item.body, QByteArray(R"({"error":"not found"})"));
    const FeedClient::Reply read = reader.postRead(QStringLiteral("/feed/items/demo-mails-a/000000000042"), true);
    EXPECT_EQ(read.status, 200);
    EXPECT_EQ(read.body, QByteArray(R"({"ok":true})"));
}

TEST(LocalFeedTest, OnlyThePresentAccountsNewsletterFolderMakesAnICloudItem)
{
    SessionHarness harness;
    Session &session = harness.start();
    session.setICloudAccounts({std::make_shared<ICloudMail>(QStringLiteral("Ann@icloud.example"), QStringLiteral("pw"))});
    struct Named {
        const char *user;
        const char *folder;
        bool found;
    };
    const Named cases[] = {
        {"ann@icloud.example", "Nieuwsbrieven", true},
        {"Ann@icloud.example", "Nieuwsbrieven", true},
        {"ann@icloud.example", "nieuwsbrieven", false},
        {"ann@icloud.example", "INBOX", false},
        {"bob@icloud.example", "Nieuwsbrieven", false},
    };
    for (const Named &named : cases) {
        SCOPED_TRACE(std::string(named.user) + " " + named.folder);
        const Id mailId = ICloudMail::mailId(named.user, named.folder, 5);
        const auto target = session.icloudFeedTarget(*ICloudMail::naxoId(mailId));
        ASSERT_EQ(target.has_value(), named.found);
        if (target) {
            EXPECT_EQ(target->mailId, mailId);
            EXPECT_EQ(target->account, session.icloudAccounts().first());
        }
    }
    EXPECT_FALSE(session.icloudFeedTarget({QStringLiteral("demo-mails-a"), QStringLiteral("000000000042")}));
}

} // namespace
