#include "protocols/IMAPValue.h"

#include <gtest/gtest.h>
#include <limits>

using IMAP::Value;

namespace {

std::vector<Value> allValues(const QByteArray &line)
{
    IMAP::Cursor cursor{line};
    std::vector<Value> values;
    while (auto value = IMAP::tokenize(cursor))
        values.push_back(std::move(*value));
    return values;
}

Value atom(const char *text) { return Value::atom(QString::fromUtf8(text)); }
Value string(const char *bytes) { return Value::string(bytes); }

struct TokenCase {
    const char *name;
    QByteArray line;
    std::vector<Value> values;
};

class IMAPTokenizer : public ::testing::TestWithParam<TokenCase> {};

TEST_P(IMAPTokenizer, ReadsTheValuesOfALine)
{
    EXPECT_EQ(allValues(GetParam().line), GetParam().values) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Lines, IMAPTokenizer, ::testing::Values(
    TokenCase{"nil_in_any_case", "NIL nil Nil NILS", {Value::nil_(), Value::nil_(), Value::nil_(), atom("NILS")}},
    TokenCase{"escaped_quote_in_string", R"("say \"hi\"" x)", {string("say \"hi\""), atom("x")}},
    TokenCase{"backslash_last_byte_of_unclosed_string", "\"abc\\", {string("abc\\")}},
    TokenCase{"unclosed_string_takes_the_rest", "\"open (x y", {string("open (x y")}},
    TokenCase{"section_with_spaces_is_one_atom", "BODY[HEADER.FIELDS (LIST-UNSUBSCRIBE CONTENT-TYPE)] {5}\r\nab\r\nc",
        {atom("BODY[HEADER.FIELDS (LIST-UNSUBSCRIBE CONTENT-TYPE)]"), string("ab\r\nc")}},
    TokenCase{"literal_stops_at_its_count", "{5}\r\nhello world", {string("hello"), atom("world")}},
    TokenCase{"literal_longer_than_the_line", "{500}\r\n12345678901234567890", {string("12345678901234567890")}},
    TokenCase{"literal_count_beyond_int64_takes_the_rest", "{99999999999999999999}\r\nabc", {string("abc")}},
    TokenCase{"literal_without_close_brace_ends_values", "a {12", {atom("a")}},
    TokenCase{"literal_with_sign_ends_values", "a {-5}\r\nxxxxx", {atom("a")}},
    TokenCase{"stray_close_paren_is_skipped", ") a ) b", {atom("a"), atom("b")}},
    TokenCase{"nested_lists", "(a (b NIL) \"c\")", {Value::list({atom("a"), Value::list({atom("b"), Value::nil_()}), string("c")})}},
    TokenCase{"unterminated_list_gives_what_was_read", "(a (b", {Value::list({atom("a"), Value::list({atom("b")})})}},
    TokenCase{"stray_close_bracket_keeps_atom_open", "a]b [c d", {atom("a]b [c"), atom("d")}},
    TokenCase{"quote_and_brace_inside_atom_are_bytes", "ab\"c{1}", {atom("ab\"c{1}")}},
    TokenCase{"invalid_utf8_atom_gets_replacement", "caf\xe9 x", {atom("caf\xef\xbf\xbd"), atom("x")}},
    TokenCase{"only_blanks_and_parens", "  ) )  ", {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(IMAPTokenizer, StopsAtTheNestingBound)
{
    const QByteArray fine = QByteArray(IMAP::maxNesting, '(') + "x";
    const auto shallow = allValues(fine);
    ASSERT_EQ(shallow.size(), 1u);

    // One level more gives nothing for the deepest value, and the line ends there.
    const QByteArray deep = QByteArray(IMAP::maxNesting + 1, '(') + "x" + QByteArray(IMAP::maxNesting + 1, ')') + " tail";
    const auto values = allValues(deep);
    ASSERT_EQ(values.size(), 1u);
    const Value *inner = &values.front();
    int depth = 1;
    while (!inner->items.empty()) {
        inner = &inner->items.front();
        ++depth;
    }
    EXPECT_EQ(depth, IMAP::maxNesting);
    EXPECT_TRUE(inner->isList());

    // A hostile depth is no danger to the stack.
    EXPECT_EQ(allValues(QByteArray(1'000'000, '(')).size(), 1u);
}

TEST(IMAPTokenizer, LeavesThePositionBehindEachValue)
{
    IMAP::Cursor cursor{QByteArray("{5}\r\nhello world")};
    ASSERT_EQ(IMAP::tokenize(cursor), string("hello"));
    EXPECT_EQ(cursor.position, 10);
}

TEST(IMAPAccessors, TextAndData)
{
    EXPECT_EQ(IMAP::text(atom("INBOX")), u"INBOX"_qs);
    EXPECT_EQ(IMAP::text(Value::string("\xe2\x82")), u"\uFFFD"_qs);
    EXPECT_EQ(IMAP::text(Value::nil_()), std::nullopt);
    EXPECT_EQ(IMAP::text(Value::list({})), std::nullopt);
    EXPECT_EQ(IMAP::data(atom("Été")), QByteArray("Été"));
    EXPECT_EQ(IMAP::data(Value::string(QByteArray("\x00\xff", 2))), QByteArray("\x00\xff", 2));
    EXPECT_EQ(IMAP::data(Value::nil_()), std::nullopt);
}

struct LengthCase {
    QByteArray line;
    std::optional<qint64> length;
};

TEST(IMAPLiteralLength, ReadsTheLastAnnouncement)
{
    const LengthCase cases[] = {
        {"* 1 FETCH (BODY[] {123}", 123},
        {"a {12+}", 12},
        {"a {0}", 0},
        {"a {}", std::nullopt},
        {"a {abc}", std::nullopt},
        {"a {-5}", std::nullopt},
        {"a }", std::nullopt},
        {"a {5} ", std::nullopt},
        {"a {5}x", std::nullopt},
        {"a {1}{2}", 2},
        {"a {99999999999999999999}", std::numeric_limits<qint64>::max()},
        {"a {9223372036854775807}", std::numeric_limits<qint64>::max()},
        {"a {9223372036854775806}", std::numeric_limits<qint64>::max() - 1},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IMAP::literalLength(c.line), c.length) << c.line.toStdString();
}

} // namespace
