/*
 * Checks the record of addresses the user has sent to: how sends are merged, how the record is
 * kept to a limit, and how it is stored. Entries are compared in order and with all their fields,
 * so a change in sorting shows up as well as a change in counting.
 */
#include "model/SentRecipients.h"
#include "support/Json.h"

#include <gtest/gtest.h>

namespace {

TEST(SentRecipients, AnotherSendRaisesTheCountAndKeepsTheFirstSpelling)
{
    SentRecipients sent;
    // "geen adres" is not an address and must leave no entry, which is why two entries are
    // expected from three recipients.
    sent.add({{QStringLiteral("Anna"), QStringLiteral("Anna@Example.org")}, {{}, QStringLiteral("geen adres")}, {{}, QStringLiteral("bob@example.org")}}, Date{10});
    sent.add({{{}, QStringLiteral("anna@example.org")}}, Date{20});
    sent.add({{QStringLiteral("Anna de Vries"), QStringLiteral("ANNA@example.org")}}, Date{30});

    // Three sends with different capitals merge into one entry: the address as first written, the
    // name and date of the last send, and a count of 3.
    EXPECT_EQ(sent.entries, (QList<SentRecipients::Entry>{
                                {QStringLiteral("Anna de Vries"), QStringLiteral("Anna@Example.org"), 3, Date{30}},
                                {QString(), QStringLiteral("bob@example.org"), 1, Date{10}},
                            }));
}

TEST(SentRecipients, KeepsTheNewestFiveHundred)
{
    SentRecipients sent;
    // The dates rise with the number, so r0 is the oldest entry and the first to go.
    for (int i = 0; i < 500; ++i)
        sent.add({{{}, QStringLiteral("r%1@example.org").arg(i)}}, Date{double(i)});
    EXPECT_EQ(sent.entries.first().address, QStringLiteral("r0@example.org")) << "below the limit: order of first use";

    // The 501st address passes the limit: the entries are now ordered newest first and cut to 500,
    // which drops r0 and leaves r1 last.
    sent.add({{{}, QStringLiteral("r500@example.org")}}, Date{500});
    ASSERT_EQ(sent.entries.size(), 500);
    EXPECT_EQ(sent.entries.first().address, QStringLiteral("r500@example.org"));
    EXPECT_EQ(sent.entries.last().address, QStringLiteral("r1@example.org"));
}

TEST(SentRecipients, StoredRecordReadsBackAndABadOneGivesAnEmptyRecord)
{
    SentRecipients sent;
    sent.add({{QStringLiteral("Anna"), QStringLiteral("anna@example.org")}}, Date{700000000.5});
    // Comparing with written-out JSON pins the field names and types, which reading back alone
    // would not.
    EXPECT_EQ(*Json::parse(sent.toData()),
        QJsonValue(QJsonObject{{"entries", QJsonArray{QJsonObject{{"name", "Anna"}, {"address", "anna@example.org"}, {"count", 1}, {"last", 700000000.5}}}}}));
    EXPECT_EQ(SentRecipients::fromData(sent.toData()), sent);

    // No data, no JSON, an array where an object belongs, an entry without "last", and a count
    // given as text. None of them may throw or yield a partly filled entry.
    const QByteArray bad[] = {
        QByteArray(),
        QByteArray("niet json"),
        QByteArray("[]"),
        QByteArray(R"({"entries":[{"name":"Anna","address":"anna@example.org","count":1}]})"),
        QByteArray(R"({"entries":[{"name":"Anna","address":"anna@example.org","count":"1","last":5}]})"),
    };
    for (const QByteArray &data : bad)
        EXPECT_EQ(SentRecipients::fromData(data), SentRecipients()) << data.toStdString();
}

} // namespace
