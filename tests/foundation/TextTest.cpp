/*
 * Pins down the text helpers with exact results: decimal parsing, lossy UTF-8 decoding, grapheme
 * counting, case mapping, natural ordering and log category names. The tables pair an input with
 * its expected output and print the input on failure, which identifies the broken row. One test
 * swaps the process-wide default locale and then sets a Dutch one, which tests running later in
 * the same process share. The last test reads the environment, so it passes only when the runner
 * has set those variables.
 */
#include "support/Decimal.h"
#include "support/Logging.h"
#include "support/NaturalOrder.h"
#include "support/Text.h"
#include "support/Utf8.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

TEST(Decimal, AcceptsOnlyStrictDecimalText)
{
    // Both widths see each text, which separates range from syntax: 4294967296 is one past the
    // quint32 maximum, so it is refused there yet fits qint64, while 1e3 fails in both.
    struct Case {
        const char *text;
        std::optional<quint32> unsignedValue;
        std::optional<qint64> signedValue;
    } cases[] = {
        {"0", 0u, 0},
        {"42", 42u, 42},
        {"+7", 7u, 7},
        {"-1", std::nullopt, -1},
        {"4294967295", 4294967295u, 4294967295},
        {"4294967296", std::nullopt, 4294967296},
        {"9223372036854775807", std::nullopt, 9223372036854775807},
        {"-9223372036854775808", std::nullopt, std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {" 1", std::nullopt, std::nullopt},
        {"1 ", std::nullopt, std::nullopt},
        {"1e3", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"\xd9\xa3", std::nullopt, std::nullopt}, // an Arabic-Indic digit is no ASCII digit
    };
    for (const Case &c : cases) {
        // The unsigned parse reads UTF-8 bytes and the signed one UTF-16. In the second, the
        // Arabic-Indic digit is a single QChar that QChar::isDigit would accept.
        EXPECT_EQ(Decimal::parse<quint32>(QByteArrayView(c.text)), c.unsignedValue) << c.text;
        EXPECT_EQ(Decimal::parse<qint64>(QStringView(QString::fromUtf8(c.text))), c.signedValue) << c.text;
    }
}

TEST(Utf8, WritesOneReplacementPerMaximalInvalidSubpart)
{
    const QString r(QChar(0xFFFD));
    // The literal before "b" is split in two because b is a hex digit and would otherwise be read
    // as part of the \x82 escape.
    struct Case {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"plain", QStringLiteral("plain")},
        {"\xe2\x82\xac", QStringLiteral("€")},
        {"a\xe2\x82", QStringLiteral("a") + r},              // a truncated sequence is one character
        {"\xe2\x82" "b", r + QStringLiteral("b")},
        {"\xff\xfe", r + r},                                 // two bytes that never start anything
        {"\xc0\xaf", r + r},                                 // an overlong form
        {"\xed\xa0\x80", r + r + r},                         // a surrogate is not valid UTF-8
        {"\xf0\x9f\x98\x80", QString::fromUtf8("\xf0\x9f\x98\x80")},
        {"\xf0\x9f\x98", r},
        {"\xf4\x90\x80\x80", r + r + r + r},                 // above U+10FFFF
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Utf8::decodeLossy(c.bytes), c.text) << c.bytes.toHex().constData();
        // Validity is derived from the expected text, so no row may contain a correctly encoded
        // U+FFFD: it would be valid and still contain r.
        EXPECT_EQ(Utf8::isValid(c.bytes), !c.text.contains(r)) << c.bytes.toHex().constData();
    }
}

TEST(Text, CountsGraphemeClustersNotCodeUnits)
{
    // Three emoji tied by two zero-width joiners: 8 UTF-16 units but one cluster. The whole text
    // is 2 + 8 + 1 = 11 units and 3 graphemes.
    const QString family = QString::fromUtf8("\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7"); // one emoji
    const QString text = QStringLiteral("e\u0301") + family + QStringLiteral("x");
    EXPECT_EQ(Text::graphemeCount(text), 3);
    EXPECT_EQ(Text::graphemePrefix(text, 2), QStringLiteral("e\u0301") + family);
    EXPECT_EQ(Text::graphemePrefix(text, 10), text);
    EXPECT_EQ(Text::firstGrapheme(text), QStringLiteral("e\u0301"));
    EXPECT_EQ(Text::upper(QStringLiteral("straße")), QStringLiteral("STRASSE"));
}

TEST(Text, LowerCasesPlainAsciiAndFullUnicodeAlike)
{
    // The characters @ [ ` { sit right beside the ASCII letter ranges, so a range that is off by
    // one, or a blindly set case bit, would turn @ into ` or [ into {.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Anna.de.Vries@Example.NL"), QStringLiteral("anna.de.vries@example.nl")},
        {QStringLiteral("anna@example.nl"), QStringLiteral("anna@example.nl")},
        {QStringLiteral("[AZ]@_^`{"), QStringLiteral("[az]@_^`{")},
        {QStringLiteral("ÄNNA@Example.nl"), QStringLiteral("änna@example.nl")},
        {QStringLiteral("\u0130STANBUL"), QStringLiteral("i\u0307stanbul")}, // full mapping: İ becomes two characters
        {QString(), QString()},
    };
    for (const auto &[text, lowered] : cases)
        EXPECT_EQ(Text::lower(text), lowered) << text.toStdString();
}

TEST(NaturalOrder, ComparesDigitsByValueAndIgnoresCase)
{
    // By code unit Map 10 would come first, since 1 sorts before 2.
    EXPECT_LT(NaturalOrder::compare(QStringLiteral("Map 2"), QStringLiteral("Map 10")), 0);
    EXPECT_LT(NaturalOrder::compare(QStringLiteral("alpha"), QStringLiteral("Zeta")), 0);
    EXPECT_EQ(NaturalOrder::compare(QStringLiteral("Werk"), QStringLiteral("werk")), 0);
}

TEST(NaturalOrder, KeepsNumericOrderOnAMachineWhoseLocaleIsC)
{
    QLocale::setDefault(QLocale::c());
    // The result is stored first, so the Dutch default is back in place before the expectation
    // runs.
    const int order = NaturalOrder::compare(QStringLiteral("Map 2"), QStringLiteral("Map 10"));
    QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands));
    EXPECT_LT(order, 0);
}

TEST(Logging, CategoriesAreNamedAfterTheBundleIdentifier)
{
    EXPECT_STREQ(logSession().categoryName(), MAVREL_BUNDLE_ID ".session");
    EXPECT_STREQ(logICloud().categoryName(), MAVREL_BUNDLE_ID ".icloud");
    EXPECT_STREQ(logTuta().categoryName(), MAVREL_BUNDLE_ID ".tuta");
    EXPECT_STREQ(logTiming().categoryName(), MAVREL_BUNDLE_ID ".timing");
#ifdef NDEBUG
    // The expected value follows NDEBUG: with it the whole value is masked, without it the text
    // stays readable.
    EXPECT_EQ(Logging::privateValue(QStringLiteral("ann@example.org")), QStringLiteral("<private>"));
#else
    EXPECT_EQ(Logging::privateValue(QStringLiteral("ann@example.org")), QStringLiteral("ann@example.org"));
#endif
}

} // namespace

TEST(TestEnvironment, PinsTheTimeZoneAndTheLocale)
{
    EXPECT_EQ(qEnvironmentVariable("TZ"), QStringLiteral("Europe/Amsterdam"));
    EXPECT_EQ(qEnvironmentVariable("LC_ALL"), QStringLiteral("nl_NL.UTF-8"));
    EXPECT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
}
