/*
 * Checks searching and the reach of the search index. Matches are decoded from the bridge's answer
 * and sorted, and the date since which mails are indexed is converted from milliseconds and
 * bounded against a given "now". Unusable answers give an empty result, whereas a failed call is
 * thrown.
 */
#include "TutaMailFixture.h"

namespace {

using SearchTest = TutaMailTest;

TEST_F(SearchTest, returnsTheMatchesNewestFirstWithTheIndexDate)
{
    // The text and the one-part id are dropped instead of failing the search. same1 and same2
    // share the date 2000 and must keep the order of the answer, so the sort has to be stable.
    bridge.answerJson("search", R"({"mails": [
        {"_id": ["l", "old"], "receivedDate": {"$date": 1000}},
        "not a mail", {"_id": ["l"]},
        {"_id": ["l", "new"], "receivedDate": {"$date": 3000}},
        {"_id": ["l", "same1"], "receivedDate": {"$date": 2000}},
        {"_id": ["l", "same2"], "receivedDate": {"$date": 2000}}],
        "indexedSince": 1500000000000})");
    const TutaMail::SearchResult result = run(mail.search("offerte 2024", 25));
    EXPECT_EQ(bridge.shapes(), std::vector<std::string>{R"(search ["offerte 2024",25])"});
    QStringList order;
    for (const MailSummary &found : result.mails)
        order.append(found.id.at(1));
    EXPECT_EQ(order, (QStringList{"new", "same1", "same2", "old"}));
    EXPECT_EQ(result.indexedSince, Date::fromSecondsSince1970(1500000000));
}

TEST_F(SearchTest, answersOfAnotherShapeGiveNothing)
{
    for (const char *answer : {"null", "[]", R"({"mails": {"a": 1}, "indexedSince": "1500000000000"})"}) {
        bridge.answerJson("search", answer);
        const TutaMail::SearchResult result = run(mail.search("x", 10));
        EXPECT_TRUE(result.mails.isEmpty()) << answer;
        EXPECT_EQ(result.indexedSince, std::nullopt) << answer;
    }
    bridge.fail("search", "ConnectionError: offline");
    EXPECT_EQ(failure<TutaCallError>(mail.search("x", 10)), "search: ConnectionError: offline");
}

TEST_F(SearchTest, theIndexDateIsBoundedByTomorrowAndTwentyTen)
{
    // A fixed "now" makes the limits exact. One day (86400 s) ahead is still accepted, and one
    // millisecond more gives no date. 1262304000000 is the start of 2010 in UTC; anything earlier,
    // even by a millisecond, becomes distantPast.
    const Date now = Date::fromSecondsSince1970(1700000000);
    const struct {
        double milliseconds;
        std::optional<Date> expected;
    } cases[] = {
        {(1700000000.0 + 86400) * 1000, Date::fromSecondsSince1970(1700000000.0 + 86400)},
        {(1700000000.0 + 86400) * 1000 + 1, std::nullopt},
        {1262304000000, Date::fromSecondsSince1970(1262304000)},
        {1262303999999, BridgeValue::distantPast},
        {0, BridgeValue::distantPast},
        {-5e15, BridgeValue::distantPast},
    };
    for (const auto &c : cases) {
        const QJsonObject answer{{"indexedSince", c.milliseconds}};
        EXPECT_EQ(TutaMail::indexedSince(answer, now), c.expected) << c.milliseconds;
    }
    // A number in text form is not converted, so there is no date rather than distantPast.
    EXPECT_EQ(TutaMail::indexedSince(QJsonObject{{"indexedSince", "0"}}, now), std::nullopt);
}

TEST_F(SearchTest, extendsTheIndexToADateInMilliseconds)
{
    run(mail.extendIndex(Date::fromMillisecondsSince1970(1262304000000)));
    EXPECT_EQ(bridge.shapes(), std::vector<std::string>{"extendIndex [1262304000000]"});
    ASSERT_TRUE(bridge.calls().first().args.at(0).isDouble());
}

} // namespace
