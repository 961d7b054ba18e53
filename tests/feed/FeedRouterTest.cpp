#include "feed/FeedRouter.h"

#include "TestFeedProvider.h"
#include "support/Json.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

namespace {

const QString token = QStringLiteral("c2VjcmV0LXRva2VuLW9mLXRoaXJ0eS10d28tYnl0ZXM=");
const QString bearer = QStringLiteral("Bearer ") + token;

HTTPRequest request(QString method, QString path, QHash<QString, QString> headers = {{"authorization", bearer}}, QByteArray body = {})
{
    return {std::move(method), std::move(path), std::move(headers), std::move(body)};
}

HTTPRequest readRequest(QString path, QByteArray body)
{
    return request(QStringLiteral("POST"), std::move(path), {{"authorization", bearer}}, std::move(body));
}

struct Case {
    const char *name;
    HTTPRequest request;
    HTTPResponse response;
};

class FeedRouterAnswers : public ::testing::TestWithParam<Case> {};

TEST_P(FeedRouterAnswers, WithStatusAndBody)
{
    const auto provider = std::make_shared<TestFeedProvider>();
    const FeedRouter router(token, provider);
    const HTTPResponse response = runTask(router.handle(GetParam().request));
    EXPECT_EQ(response.status, GetParam().response.status);
    EXPECT_EQ(response.body.toStdString(), GetParam().response.body.toStdString());
}

const HTTPResponse forbidden = HTTPResponse::error(403, "no browsers");
const HTTPResponse unauthorized = HTTPResponse::error(401, "token");
const HTTPResponse notFound = HTTPResponse::error(404, "not found");
const HTTPResponse badRequest = HTTPResponse::error(400, "bad request");
const QByteArray listBody =
    R"([{"author":"De Krant","date":"2024-09-03T12:05:09Z","id":"tuta-list/mail-1","link":"kelv://mavrel/mail/tuta-list/mail-1","title":"Weekoverzicht","unread":true},)"
    R"({"author":"winkel@example.com","date":"2024-09-03T11:05:09Z","id":"icloud-abc/42","title":"Aanbiedingen","unread":false}])";
const HTTPResponse list{200, listBody};
const HTTPResponse done{200, R"({"ok":true})"};

INSTANTIATE_TEST_SUITE_P(Table, FeedRouterAnswers, ::testing::Values(
    Case{"origin_refused_even_with_token", request("GET", "/feed/items", {{"authorization", bearer}, {"origin", "https://x"}}), forbidden},
    Case{"origin_refused_before_token", request("GET", "/feed/items", {{"origin", ""}}), forbidden},
    Case{"no_token", request("GET", "/feed/items", {}), unauthorized},
    Case{"scheme_in_lower_case", request("GET", "/feed/items", {{"authorization", "bearer " + token}}), unauthorized},
    Case{"scheme_without_blank", request("GET", "/feed/items", {{"authorization", "Bearer" + token}}), unauthorized},
    Case{"other_scheme", request("GET", "/feed/items", {{"authorization", "Basic " + token}}), unauthorized},
    Case{"token_differs_in_last_character", request("GET", "/feed/items", {{"authorization", bearer.chopped(1) + "A"}}), unauthorized},
    Case{"token_with_a_character_added", request("GET", "/feed/items", {{"authorization", bearer + "A"}}), unauthorized},
    Case{"list", request("GET", "/feed/items"), list},
    Case{"list_with_trailing_slash", request("GET", "/feed/items/"), list},
    Case{"list_with_query", request("GET", "/feed/items?since=x"), list},
    Case{"singular_path", request("GET", "/feed/item"), notFound},
    Case{"path_in_upper_case", request("GET", "/FEED/items"), notFound},
    Case{"empty_path", request("GET", "?"), notFound},
    Case{"method_in_lower_case", request("get", "/feed/items"), notFound},
    Case{"get_with_five_pieces", request("GET", "/feed/items/tuta-list/mail-1/read"), notFound},
    Case{"post_with_four_pieces", readRequest("/feed/items/tuta-list/mail-1", R"({"read":true})"), notFound},
    Case{"post_unread", readRequest("/feed/items/tuta-list/mail-1/unread", R"({"read":true})"), notFound},
    Case{"item",
         request("GET", "/feed/items/icloud-abc/42"),
         {200, R"({"author":"winkel@example.com","date":"2024-09-03T11:05:09Z","id":"icloud-abc/42","title":"Aanbiedingen","unread":false})"}},
    Case{"unknown_item", request("GET", "/feed/items/tuta-list/mail-9"), notFound},
    Case{"item_id_with_dot", request("GET", "/feed/items/tuta.list/mail-1"), notFound},
    Case{"item_id_with_equals", request("GET", "/feed/items/tuta-list/mail=1"), notFound},
    Case{"read", readRequest("/feed/items/tuta-list/mail-1/read", R"({"read":true})"), done},
    Case{"read_of_unknown_item_is_the_provider's_matter", readRequest("/feed/items/x/y/read", R"({"read":false})"), done},
    Case{"read_id_with_dot", readRequest("/feed/items/tuta.list/mail-1/read", R"({"read":true})"), badRequest},
    Case{"read_id_with_equals", readRequest("/feed/items/tuta-list/mail=1/read", R"({"read":true})"), badRequest},
    Case{"read_as_string", readRequest("/feed/items/tuta-list/mail-1/read", R"({"read":"true"})"), badRequest},
    Case{"read_as_number", readRequest("/feed/items/tuta-list/mail-1/read", R"({"read":1})"), badRequest},
    Case{"read_missing", readRequest("/feed/items/tuta-list/mail-1/read", R"({"unread":false})"), badRequest},
    Case{"read_body_empty", readRequest("/feed/items/tuta-list/mail-1/read", ""), badRequest},
    Case{"read_body_array", readRequest("/feed/items/tuta-list/mail-1/read", "[true]"), badRequest}),
    [](const auto &info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '\'', '_');
        return name;
    });

TEST(FeedRouterTest, ReadChangesTheProvidersItem)
{
    const auto provider = std::make_shared<TestFeedProvider>();
    const FeedRouter router(token, provider);
    runTask(router.handle(readRequest(QStringLiteral("/feed/items/tuta-list/mail-1/read"), R"({"read":true})")));
    EXPECT_FALSE(provider->snapshot().first().unread);
    runTask(router.handle(readRequest(QStringLiteral("/feed/items/tuta-list/mail-1/read"), R"({"read":false})")));
    EXPECT_TRUE(provider->snapshot().first().unread);
}

TEST(FeedRouterTest, ItemRouteCarriesTheHtml)
{
    const FeedRouter router(token, std::make_shared<TestFeedProvider>());
    const HTTPResponse response = runTask(router.handle(request(QStringLiteral("GET"), QStringLiteral("/feed/items/tuta-list/mail-1"))));
    EXPECT_EQ(FeedItem::fromJson(*Json::parse(response.body))->html, QStringLiteral("<p>Hallo</p>"));
}

TEST(FeedRouterTest, ProviderFailureIsA500ThatTellsNothingAndChangesNothing)
{
    const auto provider = std::make_shared<TestFeedProvider>();
    provider->setFailing(true);
    const FeedRouter router(token, provider);
    const HTTPResponse mavrel = HTTPResponse::error(500, "mavrel");
    EXPECT_EQ(runTask(router.handle(request(QStringLiteral("GET"), QStringLiteral("/feed/items")))), mavrel);
    EXPECT_EQ(runTask(router.handle(request(QStringLiteral("GET"), QStringLiteral("/feed/items/tuta-list/mail-1")))), mavrel);
    EXPECT_EQ(runTask(router.handle(readRequest(QStringLiteral("/feed/items/tuta-list/mail-1/read"), R"({"read":true})"))), mavrel);
    EXPECT_EQ(provider->snapshot(), TestFeedProvider::sample());
}

TEST(FeedRouterTest, ItemWhoseDateHasNoIsoFormKeepsStatusWithEmptyBody)
{
    QList<FeedItem> items = TestFeedProvider::sample();
    items[1].date = Date{1e300};
    const FeedRouter router(token, std::make_shared<TestFeedProvider>(items));
    EXPECT_EQ(runTask(router.handle(request(QStringLiteral("GET"), QStringLiteral("/feed/items")))), HTTPResponse({200, {}}));
}

TEST(FeedRouterTest, IdPiecesAreOneTo512SafeCharacters)
{
    EXPECT_TRUE(FeedRouter::isValidId(u"aZ09-_"));
    EXPECT_TRUE(FeedRouter::isValidId(QString(512, u'a')));
    EXPECT_FALSE(FeedRouter::isValidId(QString(513, u'a')));
    EXPECT_FALSE(FeedRouter::isValidId(u""));
    for (const char16_t *bad : {u"a.b", u"a=b", u"a+b", u"a%2e", u"\u00e9"})
        EXPECT_FALSE(FeedRouter::isValidId(bad)) << QString::fromUtf16(bad).toStdString();
}

// The naxo id of an iCloud newsletter item for a long address is longer than 64 characters; the
// reader must still reach it.
TEST(FeedRouterTest, LongICloudItemIdReachesTheProvider)
{
    const QString naxo = QStringLiteral("icloud-") + QString(200, u'Q');
    const FeedItem longItem{naxo + QStringLiteral("/7"), {}, {}, Date{}, true, std::nullopt, QStringLiteral("<p/>")};
    const FeedRouter router(token, std::make_shared<TestFeedProvider>(QList<FeedItem>{longItem}));
    EXPECT_EQ(runTask(router.handle(request(QStringLiteral("GET"), QStringLiteral("/feed/items/") + naxo + QStringLiteral("/7")))).status, 200);
}

TEST(FeedRouterTest, ConstantTimeEqualsComparesWholeTexts)
{
    EXPECT_TRUE(FeedRouter::constantTimeEquals(token, token));
    EXPECT_TRUE(FeedRouter::constantTimeEquals({}, {}));
    EXPECT_FALSE(FeedRouter::constantTimeEquals(token, token.chopped(1)));
    EXPECT_FALSE(FeedRouter::constantTimeEquals(QStringLiteral("a\u00e9"), QStringLiteral("ae\u0301")));
}

} // namespace
