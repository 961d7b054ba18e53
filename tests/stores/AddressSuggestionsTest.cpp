#include "model/AddressSuggestions.h"
#include "model/Compose.h"

#include <gtest/gtest.h>

namespace {

Address named(const QString &name, const QString &address)
{
    return Address{name, address};
}

TEST(AddressSuggestions, AddingGrowsTheWeightAndKeepsTheFirstName)
{
    AddressSuggestions book;
    book.add(named({}, QStringLiteral("Anna@Example.org")), 1);
    book.add(named(QStringLiteral("Anna de Vries"), QStringLiteral("anna@example.org")), 50);
    book.add(named(QStringLiteral("Anna V."), QStringLiteral("ANNA@example.org")), 20);

    ASSERT_EQ(book.entries().size(), 1);
    const AddressSuggestions::Entry entry = book.entries().value(QStringLiteral("anna@example.org"));
    EXPECT_EQ(entry.weight, 71);
    EXPECT_EQ(entry.address, named(QStringLiteral("Anna de Vries"), QStringLiteral("anna@example.org")));
    EXPECT_EQ(book.matches(QStringLiteral("Vries"), {}, 5), QList<Address>{entry.address}) << "the new name is searched";
}

TEST(AddressSuggestions, AutomatedAndInvalidAddressesNeverEnter)
{
    struct Case {
        const char *address;
        bool enters;
    };
    const Case cases[] = {
        {"noreply@shop.nl", false}, {"no.reply@shop.nl", false}, {"Do-Not-Reply@shop.nl", false}, {"do_not.reply@shop.nl", false},
        {"donotreply@shop.nl", false}, {"no-reply@shop.nl", false}, {"mailer-daemon@shop.nl", false}, {"bounce@shop.nl", false},
        {"bounces+abc@shop.nl", false}, {"bounced@shop.nl", true}, {"replies@shop.nl", true}, {"reply@shop.nl", true},
        {"anna@localhost", false}, {"@shop.nl", false}, {"an na@shop.nl", false}, {"a@b@shop.nl", false},
    };
    for (const Case &c : cases) {
        AddressSuggestions book;
        book.add(named({}, QString::fromLatin1(c.address)), 1);
        EXPECT_EQ(!book.entries().isEmpty(), c.enters) << c.address;
    }
}

class AddressMatches : public ::testing::Test {
protected:
    void SetUp() override
    {
        book.add(named(QStringLiteral("Anneke Jansen"), QStringLiteral("anneke@example.org")), 5);
        book.add(named(QStringLiteral("Piet Smit-Anders"), QStringLiteral("piet@example.org")), 900);
        book.add(named(QStringLiteral("Bert"), QStringLiteral("bert@anwb.nl")), 800);
        book.add(named(QStringLiteral("Zoë"), QStringLiteral("zoe@example.org")), 3);
        book.add(named({}, QStringLiteral("an@example.org")), 5);
    }

    QStringList addresses(const QString &typed, const QSet<QString> &excluding = {}, qsizetype limit = 10) const
    {
        QStringList result;
        for (const Address &address : book.matches(typed, excluding, limit))
            result.append(address.address);
        return result;
    }

    AddressSuggestions book;
};

TEST_F(AddressMatches, NameOrAddressPrefixesOutrankWordAndDomainMatches)
{
    // Anneke by her name and "an" by the address (bonus, equal score, display order: "Anneke …"
    // sorts before "an@…" because capitals come first); then Piet by a name word, Bert by domain.
    EXPECT_EQ(addresses(QStringLiteral("  An\t")),
        (QStringList{QStringLiteral("anneke@example.org"), QStringLiteral("an@example.org"), QStringLiteral("piet@example.org"),
            QStringLiteral("bert@anwb.nl")}));
    EXPECT_EQ(addresses(QStringLiteral("ZO")), QStringList{QStringLiteral("zoe@example.org")});
}

TEST(AddressSuggestions, EqualScoresGoInCodePointOrder)
{
    AddressSuggestions book;
    book.add(named(QString::fromUtf8("\xf0\x9d\x92\x9c"), QStringLiteral("script@zz.nl")), 1); // U+1D49C, after U+FF21
    book.add(named(QString::fromUtf8("\xef\xbc\xa1"), QStringLiteral("wide@zz.nl")), 1);         // U+FF21
    book.add(named({}, QStringLiteral("plain@zz.nl")), 1);
    QStringList order;
    for (const Address &address : book.matches(QStringLiteral("zz"), {}, 5))
        order.append(address.address);
    EXPECT_EQ(order, (QStringList{QStringLiteral("plain@zz.nl"), QStringLiteral("wide@zz.nl"), QStringLiteral("script@zz.nl")}));
}

TEST_F(AddressMatches, ShortQueriesExclusionsAndTheLimit)
{
    EXPECT_TRUE(addresses(QStringLiteral(" a ")).isEmpty());
    EXPECT_TRUE(addresses(QStringLiteral("an"), {}, 0).isEmpty());
    EXPECT_EQ(addresses(QStringLiteral("an"), {}, 1), QStringList{QStringLiteral("anneke@example.org")});
    EXPECT_EQ(addresses(QStringLiteral("an"), {QStringLiteral("anneke@example.org"), QStringLiteral("bert@anwb.nl")}),
        (QStringList{QStringLiteral("an@example.org"), QStringLiteral("piet@example.org")}));
}

TEST(AddressSuggestions, QueryIsTheTrimmedFragmentAfterTheLastComma)
{
    EXPECT_EQ(AddressSuggestions::query(QStringLiteral(" ann ")), QStringLiteral("ann"));
    EXPECT_EQ(AddressSuggestions::query(QStringLiteral("a@b.nl,\tpi ")), QStringLiteral("pi"));
    EXPECT_EQ(AddressSuggestions::query(QStringLiteral("a@b.nl, ")), QString());
}

TEST(AddressSuggestions, CompletingReplacesTheFragment)
{
    struct Case {
        const char *field;
        Address chosen;
        const char *expected;
    };
    const Case cases[] = {
        {"a@b.nl, pi", named(QStringLiteral("Piet Smit"), QStringLiteral("piet@example.org")), "a@b.nl, Piet Smit <piet@example.org>, "},
        {"pi", named({}, QStringLiteral("piet@example.org")), "piet@example.org, "},
        {" a@b.nl ,, c@d.nl,pi", named({}, QStringLiteral("piet@example.org")), "a@b.nl, c@d.nl, piet@example.org, "},
        {"pi", named(QStringLiteral("Smit, Piet"), QStringLiteral("piet@example.org")), "piet@example.org, "},
        {"pi", named(QStringLiteral("Piet <werk>"), QStringLiteral("piet@example.org")), "piet@example.org, "},
    };
    for (const Case &c : cases) {
        const QString completed = AddressSuggestions::completing(QString::fromUtf8(c.field), c.chosen);
        EXPECT_EQ(completed, QString::fromUtf8(c.expected)) << c.field;
        EXPECT_TRUE(Compose::parseAddresses(completed)) << "the completed field parses: " << c.expected;
    }
}

TEST(AddressSuggestions, PresentCountsTheCompleteAddressesBeforeTheFragment)
{
    using Set = QSet<QString>;
    EXPECT_EQ(AddressSuggestions::present(QStringLiteral("Anna <Anna@B.nl>, c@d.nl, pi")), (Set{QStringLiteral("anna@b.nl"), QStringLiteral("c@d.nl")}));
    EXPECT_EQ(AddressSuggestions::present(QStringLiteral("a@b.nl, c@d.nl, ")), (Set{QStringLiteral("a@b.nl"), QStringLiteral("c@d.nl")}));
    EXPECT_EQ(AddressSuggestions::present(QStringLiteral("a@b.nl, c@d.nl,")), Set{QStringLiteral("a@b.nl")});
    EXPECT_TRUE(AddressSuggestions::present(QStringLiteral("niet geldig, c@d.nl, pi")).isEmpty());
    EXPECT_TRUE(AddressSuggestions::present(QString()).isEmpty());
}

} // namespace
