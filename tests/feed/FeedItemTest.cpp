#include "feed/FeedItem.h"

#include "support/Json.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <cmath>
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

// The date is written by hand; it must be Qt's ISO form to the byte, and absent where Qt has none.
TEST(FeedItemTest, WritesEveryDateAsQtWritesIt)
{
    const qint64 yearOne = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    const qint64 yearTenThousand = QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    QList<double> seconds{0, -1, -0.5, 59, 3599, 86399, 86400, -86400, -86401, 951782400, 951868800, 4107542400,
        double(yearOne), double(yearOne - 1), double(yearOne - 86400 * 366), double(yearTenThousand - 1), double(yearTenThousand)};
    QRandomGenerator random(26);
    for (int i = 0; i < 20000; ++i)
        seconds.append(double(random.bounded(yearOne - 86400 * 800, yearTenThousand + 86400 * 800)));
    for (const double each : seconds) {
        const Date date = Date::fromSecondsSince1970(each);
        const QString qt = QDateTime::fromSecsSinceEpoch(qint64(std::floor(date.secondsSince1970())), Qt::UTC).toString(Qt::ISODate);
        const QJsonValue json = item(date).toJson();
        if (qt.isEmpty())
            EXPECT_TRUE(json.isUndefined()) << each;
        else
            EXPECT_EQ(json[QStringLiteral("date")].toString(), qt) << each;
    }
}

TEST(FeedItemTest, DateWithoutIsoFormHasNoJson)
{
    EXPECT_TRUE(item(Date{std::numeric_limits<double>::quiet_NaN()}).toJson().isUndefined());
    EXPECT_TRUE(item(Date{1e300}).toJson().isUndefined());
}

// The text written straight is exactly what Qt's JSON writes, for every kind of field.
TEST(FeedItemTest, TextIsTheCompactJsonByteForByte)
{
    FeedItem plain = item(Date::fromSecondsSince1970(1725365109.5));
    FeedItem full = item(Date::fromSecondsSince1970(-62135596800)); // 0001-01-01
    full.unread = false;
    full.title = QString::fromUtf8("\"Caf\xc3\xa9\" \\ \t\n\x01 \xf0\x9f\x93\xb0 ") + QChar(0xd800) + QStringLiteral("</script>");
    full.author = QString();
    full.link = QStringLiteral("kelv://mavrel/mail/a/b?u=x&f=y");
    full.html = QStringLiteral("<p style=\"a\">\u2028</p>\r\n");
    FeedItem late = item(Date::fromSecondsSince1970(253402300799)); // 9999-12-31T23:59:59
    const QList<FeedItem> items{plain, full, late};
    QJsonArray array;
    for (const FeedItem &each : items) {
        EXPECT_EQ(each.toJsonText(), Json::compact(each.toJson()));
        array.append(each.toJson());
    }
    EXPECT_EQ(FeedItem::listText(items), Json::compact(array));
    EXPECT_EQ(FeedItem::listText({}), QByteArray("[]"));
}

TEST(FeedItemTest, ListWithAnItemWithoutIsoFormHasNoText)
{
    const FeedItem bad = item(Date{std::numeric_limits<double>::infinity()});
    EXPECT_EQ(bad.toJsonText(), std::nullopt);
    EXPECT_EQ(FeedItem::listText({item(Date{}), bad}), std::nullopt);
}

} // namespace
