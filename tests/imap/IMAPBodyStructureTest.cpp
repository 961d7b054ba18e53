#include "protocols/IMAPBodyStructure.h"

#include <gtest/gtest.h>

namespace {

IMAP::Value structure(const QByteArray &text)
{
    IMAP::Cursor cursor{text};
    return IMAP::tokenize(cursor).value_or(IMAP::Value::nil_());
}

const QByteArray plain = R"(("TEXT" "PLAIN" ("CHARSET" "ISO-8859-1") NIL NIL "QUOTED-PRINTABLE" 120 4 NIL NIL NIL))";
const QByteArray html = R"(("text" "html" ("charset" "utf-8") NIL NIL "base64" 400 6 NIL NIL NIL))";
const QByteArray pdf = R"(("application" "pdf" ("name" "Jaar;overzicht.pdf") NIL NIL "base64" 1000 NIL ("attachment" ("filename" "a.pdf")) NIL))";

struct TextPartCase {
    const char *name;
    QByteArray structure;
    std::optional<IMAP::TextPart> plain;
    std::optional<IMAP::TextPart> html;
};

class IMAPTextPartWalk : public ::testing::TestWithParam<TextPartCase> {};

TEST_P(IMAPTextPartWalk, FindsTheFirstPlainAndHtmlParts)
{
    std::optional<IMAP::TextPart> foundPlain;
    std::optional<IMAP::TextPart> foundHtml;
    IMAP::textPart(structure(GetParam().structure), QString(), foundPlain, foundHtml);
    EXPECT_EQ(foundPlain, GetParam().plain);
    EXPECT_EQ(foundHtml, GetParam().html);
}

const IMAP::TextPart plainAt1{u"1"_qs, false, u"quoted-printable"_qs, u"ISO-8859-1"_qs};

INSTANTIATE_TEST_SUITE_P(Structures, IMAPTextPartWalk, ::testing::Values(
    TextPartCase{"single_part_is_path_1", plain, plainAt1, std::nullopt},
    TextPartCase{"alternative", "(" + plain + html + " \"ALTERNATIVE\")", plainAt1,
        IMAP::TextPart{u"2"_qs, true, u"base64"_qs, u"utf-8"_qs}},
    TextPartCase{"mixed_holding_alternative_and_pdf", "((" + plain + html + " \"alternative\")" + pdf + " \"mixed\")",
        IMAP::TextPart{u"1.1"_qs, false, u"quoted-printable"_qs, u"ISO-8859-1"_qs},
        IMAP::TextPart{u"1.2"_qs, true, u"base64"_qs, u"utf-8"_qs}},
    TextPartCase{"attached_text_file_is_no_preview",
        R"(("text" "plain" NIL NIL NIL "7bit" 10 1 NIL ("ATTACHMENT" ("filename" "a.txt")) NIL))", std::nullopt, std::nullopt},
    TextPartCase{"nil_encoding_is_7bit_and_no_charset", R"(("text" "plain" NIL NIL NIL NIL 10 1))",
        IMAP::TextPart{u"1"_qs, false, u"7bit"_qs, std::nullopt}, std::nullopt},
    TextPartCase{"nil_in_parameters_shifts_the_pairs", R"(("text" "plain" ("format" NIL "charset" "x" "utf-8") NIL NIL "7bit" 1 1))",
        IMAP::TextPart{u"1"_qs, false, u"7bit"_qs, std::nullopt}, std::nullopt},
    TextPartCase{"first_plain_wins", "(" + plain + R"(("text" "plain" NIL NIL NIL "8bit" 5 1) "mixed"))", plainAt1, std::nullopt},
    TextPartCase{"too_few_elements", R"(("text" "plain" NIL NIL NIL "7bit"))", std::nullopt, std::nullopt},
    TextPartCase{"children_end_at_first_non_list", "(" + plain + " \"mixed\" " + html + ")", plainAt1, std::nullopt},
    TextPartCase{"not_a_list", "NIL", std::nullopt, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(IMAPLeaves, MakeUpHeadersFromTheStructure)
{
    const QByteArray logo = R"(("image" "png" ("name" "logo.png") "<part1.logo>" NIL "base64" 1001 NIL ("inline" ("filename" "logo.png")) NIL))";
    const QByteArray forwarded = R"(("message" "rfc822" NIL NIL NIL "7bit" 300 (NIL "Fwd" NIL NIL NIL NIL NIL NIL NIL NIL) ("text" "plain" NIL NIL NIL "7bit" 10 1) 12 NIL ("attachment" NIL) NIL))";
    QList<IMAP::Leaf> leaves;
    IMAP::leaves(structure("(" + plain + logo + forwarded + pdf + " \"mixed\")"), QString(), leaves);
    ASSERT_EQ(leaves.size(), 4);

    EXPECT_EQ(leaves[0].path, u"1"_qs);
    EXPECT_EQ(leaves[0].headers, (QList<QPair<QString, QString>>{{u"Content-Type"_qs, u"text/plain; charset=\"ISO-8859-1\""_qs},
                                     {u"Content-Transfer-Encoding"_qs, u"quoted-printable"_qs}}));
    EXPECT_EQ(leaves[0].size, 120);

    EXPECT_EQ(leaves[1].path, u"2"_qs);
    EXPECT_EQ(leaves[1].headers, (QList<QPair<QString, QString>>{{u"Content-Type"_qs, u"image/png; name=\"logo.png\""_qs},
                                     {u"Content-ID"_qs, u"<part1.logo>"_qs},
                                     {u"Content-Transfer-Encoding"_qs, u"base64"_qs},
                                     {u"Content-Disposition"_qs, u"inline; filename=\"logo.png\""_qs}}));
    EXPECT_EQ(leaves[1].size, 750);

    // A forwarded message is one leaf; its disposition sits at element 11.
    EXPECT_EQ(leaves[2].path, u"3"_qs);
    EXPECT_EQ(leaves[2].headers.front().second, u"message/rfc822"_qs);
    EXPECT_EQ(leaves[2].headers.back(), (QPair<QString, QString>{u"Content-Disposition"_qs, u"attachment"_qs}));

    EXPECT_EQ(leaves[3].headers.front().second, u"application/pdf; name=\"Jaar,overzicht.pdf\""_qs);
}

TEST(IMAPLeaves, SizeNeverOverflows)
{
    const struct {
        QByteArray octets;
        qint64 size;
    } cases[] = {{"9223372036854775807", 6917529027641081855}, {"abc", 0}, {"99999999999999999999", 0}, {"-5", -3}};
    for (const auto &c : cases) {
        QList<IMAP::Leaf> leaves;
        IMAP::leaves(structure(R"(("application" "octet-stream" NIL NIL NIL "BASE64" )" + c.octets + ")"), QString(), leaves);
        ASSERT_EQ(leaves.size(), 1);
        EXPECT_EQ(leaves[0].size, c.size) << c.octets.toStdString();
    }
}

TEST(IMAPLeaves, StopAtTheNestingBound)
{
    // Multiparts nested to the bound: the walk gives up there instead of going deeper.
    IMAP::Value value = IMAP::Value::list({});
    IMAP::Value *inner = &value;
    for (int i = 0; i < IMAP::maxNesting + 5; ++i) {
        inner->items.push_back(IMAP::Value::list({}));
        inner = &inner->items.back();
    }
    *inner = structure(plain);
    QList<IMAP::Leaf> leaves;
    IMAP::leaves(value, QString(), leaves);
    EXPECT_TRUE(leaves.isEmpty());
}

TEST(IMAPParameters, RendersPairsAsHeaderText)
{
    EXPECT_EQ(IMAP::parameters(structure(R"(("CHARSET" "UTF-8" "NAME" "Jaar;overzicht.pdf"))")),
        u"; charset=\"UTF-8\"; name=\"Jaar,overzicht.pdf\""_qs);
    EXPECT_EQ(IMAP::parameters(structure(R"(("name" "say \"hi\"" "odd"))")), u"; name=\"say 'hi'\""_qs);
    EXPECT_EQ(IMAP::parameters(IMAP::Value::nil_()), QString());
}

} // namespace
