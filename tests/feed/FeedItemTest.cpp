#include "feed/FeedItem.h"

#include "support/Json.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

FeedItem item(Date date)
{
    return {QStringLiteral("a/b"), QStringLiteral("Titel"), QStringLiteral("Auteur"), date, true, std::nullopt, std::nullopt};
}

TEST(FeedItemTest, WritesIsoDateInWholeSecondsAndLeavesOutAbsentFields)
{
    const FeedItem written = item(Date::fromSecondsSince1970(1725365109.999)); // 12:05:09.999
    EXPECT_EQ(Json::compact(written.toJson()),
              R"({"author":"Auteur","date":"2024-09-03T12:05:09Z","id":"a/b","title":"Titel","unread":true})");
}

TEST(FeedItemTest, DatesBeforeNineteenSeventyTruncateTowardsTheEarlierSecond)
{
    const QJsonValue json = item(Date::fromSecondsSince1970(-0.5)).toJson();
    EXPECT_EQ(json[QStringLiteral("date")].toString(), QStringLiteral("1969-12-31T23:59:59Z"));
}

TEST(FeedItemTest, RoundTripsWithLinkAndHtml)
{
    FeedItem full = item(Date::fromSecondsSince1970(1725365109));
    full.link = QStringLiteral("kelv://mavrel/mail/a/b");
    full.html = QStringLiteral("<p>x</p>");
    EXPECT_EQ(FeedItem::fromJson(full.toJson()), full);
}

TEST(FeedItemTest, ReadsOffsetsAndRefusesDatesWithoutZone)
{
    QJsonObject json = item(Date{}).toJson().toObject();
    json[QStringLiteral("date")] = QStringLiteral("2024-09-03T14:05:09+02:00");
    ASSERT_TRUE(FeedItem::fromJson(json).has_value());
    EXPECT_EQ(FeedItem::fromJson(json)->date, Date::fromSecondsSince1970(1725365109));
    json[QStringLiteral("date")] = QStringLiteral("2024-09-03T12:05:09");
    EXPECT_FALSE(FeedItem::fromJson(json).has_value());
    json[QStringLiteral("date")] = 1725365109;
    EXPECT_FALSE(FeedItem::fromJson(json).has_value());
}

TEST(FeedItemTest, DateWithoutIsoFormHasNoJson)
{
    EXPECT_TRUE(item(Date{std::numeric_limits<double>::quiet_NaN()}).toJson().isUndefined());
    EXPECT_TRUE(item(Date{1e300}).toJson().isUndefined());
}

} // namespace
