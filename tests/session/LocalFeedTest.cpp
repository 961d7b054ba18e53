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

} // namespace
