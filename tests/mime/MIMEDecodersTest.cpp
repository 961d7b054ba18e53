#include "protocols/MIME.h"

#include <gtest/gtest.h>

namespace {

struct BytesCase {
    const char *name;
    QByteArray input;
    QByteArray expected;
};

void PrintTo(const BytesCase &c, std::ostream *out) { *out << c.name; }

class QuotedPrintable : public testing::TestWithParam<BytesCase> {};

TEST_P(QuotedPrintable, Decodes)
{
    EXPECT_EQ(MIME::quotedPrintableDecoded(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(MIME, QuotedPrintable, testing::Values(
    BytesCase{"escapedUtf8", "caf=C3=A9", "caf\xC3\xA9"},
    BytesCase{"softBreakLf", "one=\ntwo", "onetwo"},
    BytesCase{"softBreakCrLf", "one=\r\ntwo", "onetwo"},
    BytesCase{"lowerCaseHex", "a=3db", "a=b"},
    BytesCase{"upperCaseHex", "a=3Db", "a=b"},
    BytesCase{"invalidEscapeKept", "=G1", "=G1"},
    BytesCase{"crWithoutLfKeepsEquals", "a=\rb", "a=\rb"},
    BytesCase{"trailingEqualsKept", "end=", "end="},
    BytesCase{"equalsAndOneByte", "end=4", "end=4"},
    BytesCase{"lineBreaksAndBlanksPass", "a  \r\nb\n", "a  \r\nb\n"},
    BytesCase{"empty", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

class Base64Body : public testing::TestWithParam<BytesCase> {};

TEST_P(Base64Body, DecodesOrGivesNothing)
{
    EXPECT_EQ(MIME::base64BodyDecoded(GetParam().input), GetParam().expected);
}

const QByteArray longText = QByteArray("The quick brown fox jumps over the lazy dog. ").repeated(4);

QByteArray base64Lines(const QByteArray &bytes, const QByteArray &lineBreak)
{
    const QByteArray encoded = bytes.toBase64();
    QByteArray lines;
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        lines += encoded.mid(i, 76) + lineBreak;
    return lines;
}

INSTANTIATE_TEST_SUITE_P(MIME, Base64Body, testing::Values(
    BytesCase{"linesWithCrLf", base64Lines(longText, "\r\n"), longText},
    BytesCase{"linesWithLf", base64Lines(longText, "\n"), longText},
    BytesCase{"onePadding", "YWI=", "ab"},
    BytesCase{"twoPaddings", "YQ==", "a"},
    BytesCase{"unicodeSpaceDropped", "YW\xC2\xA0Jj\xE2\x80\xA8", "abc"},
    BytesCase{"missingFinalPadding", "YQ=", ""},
    BytesCase{"strayCharacter", "YW*J", ""},
    BytesCase{"dataAfterPadding", "YQ==YWJj", ""},
    BytesCase{"threePaddings", "Y===", ""},
    BytesCase{"nonAsciiByte", "YWJj\xC3\xA9", ""},
    BytesCase{"empty", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

struct CharsetCase {
    const char *name;
    QByteArray bytes;
    std::optional<QString> charset;
    QString expected;
};

void PrintTo(const CharsetCase &c, std::ostream *out) { *out << c.name; }

class CharsetText : public testing::TestWithParam<CharsetCase> {};

TEST_P(CharsetText, Reads)
{
    EXPECT_EQ(MIME::text(GetParam().bytes, GetParam().charset), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(MIME, CharsetText, testing::Values(
    CharsetCase{"latin1", "caf\xE9", QStringLiteral("ISO-8859-1"), QStringLiteral("café")},
    CharsetCase{"windows1252Euro", "\x80", QStringLiteral("windows-1252"), QStringLiteral("€")},
    CharsetCase{"koi8r", "\xF0\xD2\xC9\xD7\xC5\xD4", QStringLiteral("koi8-r"), QStringLiteral("Привет")},
    CharsetCase{"shiftJis", "\x82\xA0", QStringLiteral("Shift_JIS"), QStringLiteral("あ")},
    CharsetCase{"noCharsetUtf8", "caf\xC3\xA9", std::nullopt, QStringLiteral("café")},
    CharsetCase{"noCharsetInvalid", "a\xFF" "b", std::nullopt, QStringLiteral("a\uFFFDb")},
    CharsetCase{"unknownCharsetUtf8", "caf\xC3\xA9", QStringLiteral("x-no-such-charset"), QStringLiteral("café")},
    CharsetCase{"unknownCharsetTruncated", "a\xE2\x82", QStringLiteral("x-unknown"), QStringLiteral("a\uFFFD")},
    CharsetCase{"usAsciiReadAsUtf8", "caf\xC3\xA9", QStringLiteral("us-ascii"), QStringLiteral("café")},
    CharsetCase{"invalidInDeclaredCharsetFallsBack", "caf\xC3\xA9", QStringLiteral("ascii"), QStringLiteral("café")},
    CharsetCase{"emptyNameIsNotTheDefaultConverter", "caf\xC3\xA9", QString(), QStringLiteral("café")},
    CharsetCase{"nameWithNulIsUnknown", "caf\xC3\xA9", QString::fromLatin1("latin1\0x", 8), QStringLiteral("café")}),
    [](const auto &info) { return std::string(info.param.name); });

struct TextCase {
    const char *name;
    QString input;
    QString expected;
};

void PrintTo(const TextCase &c, std::ostream *out) { *out << c.name; }

class EncodedWords : public testing::TestWithParam<TextCase> {};

TEST_P(EncodedWords, Decode)
{
    EXPECT_EQ(MIME::decodeWords(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(MIME, EncodedWords, testing::Values(
    TextCase{"base64", "=?utf-8?B?SGVsbG8=?=", "Hello"},
    TextCase{"base64WithoutPadding", "=?utf-8?b?SGVsbG8?=", "Hello"},
    TextCase{"quoted", "=?UTF-8?q?caf=C3=A9_au_lait?=", QStringLiteral("café au lait")},
    TextCase{"adjacentWithBlank", "=?utf-8?q?a?= =?utf-8?q?b?=", "ab"},
    TextCase{"adjacentWithFold", "=?utf-8?q?a?=\r\n =?utf-8?q?b?=", "ab"},
    TextCase{"blankBeforePlainTextKept", "=?utf-8?q?a?= plain", "a plain"},
    TextCase{"blankBeforeFirstWordKept", "Re: =?utf-8?q?a?=", "Re: a"},
    TextCase{"undecodableBase64ShowsThrough", "=?utf-8?b?!!!?=", "!!!"},
    TextCase{"languageSuffix", "=?utf-8*nl?q?caf=C3=A9?=", QStringLiteral("café")},
    TextCase{"onlyStarsMeansNoCharset", "=?*?q?caf=C3=A9?=", QStringLiteral("café")},
    TextCase{"latin1Word", "=?iso-8859-1?q?caf=E9?=", QStringLiteral("café")},
    TextCase{"noEncodedWord", "Plain subject", "Plain subject"},
    TextCase{"unfinishedWord", "=?utf-8?q?abc", "=?utf-8?q?abc"},
    TextCase{"badLetterThenWord", "=?utf-8?x?a?= =?utf-8?q?b?=", "=?utf-8?x?a?= b"}),
    [](const auto &info) { return std::string(info.param.name); });

struct ParameterCase {
    const char *name;
    QString parameter;
    QString headerValue;
    std::optional<QString> expected;
};

void PrintTo(const ParameterCase &c, std::ostream *out) { *out << c.name; }

class Parameters : public testing::TestWithParam<ParameterCase> {};

TEST_P(Parameters, Read)
{
    EXPECT_EQ(MIME::parameter(GetParam().parameter, GetParam().headerValue), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(MIME, Parameters, testing::Values(
    ParameterCase{"quoted", "charset", "text/plain; charset=\"UTF-8\"", "UTF-8"},
    ParameterCase{"extended", "filename", "attachment; filename*=utf-8''Jaar%20overzicht.pdf", "Jaar overzicht.pdf"},
    ParameterCase{"keyIgnoresCase", "filename", "attachment; FILENAME=a.pdf", "a.pdf"},
    ParameterCase{"continuationsIgnored", "filename", "attachment; filename*0=a; filename*1=b.pdf", std::nullopt},
    ParameterCase{"languageTagSkipped", "filename", "attachment; filename*=utf-8'nl'a.pdf", std::nullopt},
    ParameterCase{"malformedEscapeKeepsValue", "filename", "attachment; filename*=utf-8''a%2.pdf", "utf-8''a%2.pdf"},
    ParameterCase{"notUtf8KeepsValue", "filename", "attachment; filename*=iso-8859-1''caf%E9", "iso-8859-1''caf%E9"},
    ParameterCase{"noSemicolon", "charset", "text/plain", std::nullopt},
    ParameterCase{"mainValueNeverAParameter", "charset", "charset=utf-8; x=y", std::nullopt},
    ParameterCase{"firstMatchWins", "name", "a; name*=utf-8''one; name=two", "one"},
    ParameterCase{"blanksAroundEquals", "boundary", "multipart/mixed;\t boundary = abc ", "abc"},
    ParameterCase{"emptyValueSkipped", "name", "a; name=; name=b", "b"},
    ParameterCase{"quotedSemicolonCuts", "name", "a; name=\"x;y\"", "\"x"},
    ParameterCase{"backslashKept", "name", "a; name=\"x\\\"y\"", "x\\\"y"}),
    [](const auto &info) { return std::string(info.param.name); });

struct AddressesCase {
    const char *name;
    QString value;
    QList<Address> expected;
};

void PrintTo(const AddressesCase &c, std::ostream *out) { *out << c.name; }

class Addresses : public testing::TestWithParam<AddressesCase> {};

TEST_P(Addresses, Parse)
{
    EXPECT_EQ(MIME::parseAddresses(GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(MIME, Addresses, testing::Values(
    AddressesCase{"quotedCommaAndBare", "\"Jansen, Piet\" <piet@example.nl>, kees@example.nl",
                  {{"Jansen, Piet", "piet@example.nl"}, {"", "kees@example.nl"}}},
    AddressesCase{"encodedName", "=?utf-8?q?Jos=C3=A9?= <jose@example.es>", {{QStringLiteral("José"), "jose@example.es"}}},
    AddressesCase{"commentStaysInAddress", "piet@example.nl (Piet)", {{"", "piet@example.nl (Piet)"}}},
    AddressesCase{"commaInsideAngles", "<a,b@example.nl>", {{"", "a,b@example.nl"}}},
    AddressesCase{"addressKeepsCaseAndBlanks", "Piet < Piet@Example.NL >", {{"Piet", " Piet@Example.NL "}}},
    AddressesCase{"emptyItemsGiveNothing", " , ,,a@b.nl", {{"", "a@b.nl"}}},
    AddressesCase{"angleBracketsReversed", "x> <y", {{"", "x> <y"}}},
    AddressesCase{"empty", "", {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LossyText, OneReplacementPerTruncatedSequence)
{
    EXPECT_EQ(MIME::lossyText("a\xE2\x82"), QStringLiteral("a\uFFFD"));
}

} // namespace
