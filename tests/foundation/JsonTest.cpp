#include "support/Date.h"
#include "support/Json.h"

#include <QCalendar>
#include <gtest/gtest.h>

namespace {

TEST(Date, SurvivesTheJsonFormExactly)
{
    for (double seconds : {0.0, 721234567.123456789, -1.5e-7, 1.0 / 3.0, 978307200.000001}) {
        const Date date{seconds};
        const QByteArray text = Json::compact(QJsonArray{date.toJson()});
        const auto back = Json::read<Date>(Json::parse(text)->toArray().first());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->secondsSince2001, seconds) << text.constData();
    }
}

TEST(Date, ConvertsAtTheEdges)
{
    const Date date = Date::fromMillisecondsSince1970(978307200000.0 + 1500);
    EXPECT_DOUBLE_EQ(date.secondsSince2001, 1.5);
    EXPECT_EQ(date.toDateTime().toMSecsSinceEpoch(), 978307201500);
    EXPECT_FALSE(Date::fromJson(QJsonValue(QStringLiteral("1.5"))));
}

TEST(Date, DistantPastIsTheFirstDayOfTheJulianYearOne)
{
    // Two days before 1 January 1 of Qt's proleptic Gregorian calendar, which is not the value
    // the stored dates and the web client's answers use.
    const QDate first(1, 1, 1, QCalendar(QCalendar::System::Julian));
    EXPECT_EQ(Date::distantPast.toDateTime(), QDateTime(first, QTime(0, 0), Qt::UTC));
}

TEST(Json, ReaderFailsTheWholeValueOnAMissingOrMistypedField)
{
    struct Case {
        const char *json;
        bool ok;
    } cases[] = {
        {R"({"name":"a","count":2})", true},
        {R"({"name":"a","count":2,"note":"x"})", true},
        {R"({"name":"a","count":2,"note":null})", true}, // null counts as absent
        {R"({"name":"a"})", false},                      // required field missing
        {R"({"name":1,"count":2})", false},              // wrong type
        {R"({"name":"a","count":2.5})", false},          // not a whole number
        {R"({"name":"a","count":2,"note":3})", false},   // optional present with the wrong type
        {R"(["name"])", false},                          // not an object
    };
    for (const Case &c : cases) {
        Json::Reader reader(*Json::parse(c.json));
        reader.required<QString>(QStringLiteral("name"));
        reader.required<qint64>(QStringLiteral("count"));
        reader.optional<QString>(QStringLiteral("note"));
        EXPECT_EQ(reader.ok(), c.ok) << c.json;
    }
}

TEST(Json, WriterLeavesAbsentOptionalsOutInsteadOfWritingNull)
{
    const QJsonObject object = Json::Writer()
                                   .set(QStringLiteral("present"), std::optional<QString>(QStringLiteral("ja")))
                                   .set(QStringLiteral("absent"), std::optional<QString>())
                                   .object();
    EXPECT_EQ(Json::compact(object), QByteArray(R"({"present":"ja"})"));
}

TEST(Json, IntegersKeepTheirFullRange)
{
    const qint64 big = 9007199254740993; // above 2^53: a double would round it
    const auto back = Json::readInteger(*Json::parse(Json::compact(QJsonArray{QJsonValue(big)})).value().toArray().begin());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, big);
}

TEST(Json, ParseRefusesAnythingButOneDocument)
{
    EXPECT_FALSE(Json::parse("{\"a\":1} trailing"));
    EXPECT_FALSE(Json::parse(""));
    EXPECT_TRUE(Json::parse("[]"));
}

} // namespace
