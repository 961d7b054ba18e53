#include "protocols/IMAPResponses.h"
#include "protocols/IMAPValueScanner.h"

#include <gtest/gtest.h>

using IMAP::Value;
using IMAP::ValueScanner;
using IMAP::ValueView;

namespace {

Value tree(const ValueView &view)
{
    if (!view.isList())
        return view.kind == Value::Kind::nil_ ? Value::nil_() : Value::slice(view.kind, view.content.toByteArray());
    std::vector<Value> items;
    for (const ValueView &item : IMAP::elements(view))
        items.push_back(tree(item));
    return Value::list(std::move(items));
}

// The values the scanner sees, or nothing when it leaves the line to tokenize().
std::optional<std::vector<Value>> scanned(const QByteArray &line)
{
    ValueScanner::Store store;
    ValueScanner scanner(line, store);
    std::vector<qsizetype> starts;
    qsizetype start = 0;
    ValueScanner::Result result;
    while ((result = scanner.next(start)) == ValueScanner::Result::value)
        starts.push_back(start);
    if (result == ValueScanner::Result::unsupported)
        return std::nullopt;
    std::vector<Value> values;
    for (const qsizetype at : starts)
        values.push_back(tree(store[at]));
    return values;
}

std::vector<Value> tokenized(const QByteArray &line)
{
    IMAP::Cursor cursor{line};
    std::vector<Value> values;
    while (auto value = IMAP::tokenize(cursor))
        values.push_back(std::move(*value));
    return values;
}

struct ScanCase {
    const char *name;
    QByteArray line;
    bool inPlace;
};

class IMAPValueScanner : public ::testing::TestWithParam<ScanCase> {};

TEST_P(IMAPValueScanner, AgreesWithTheTokenizerOrGivesUp)
{
    const auto values = scanned(GetParam().line);
    ASSERT_EQ(values.has_value(), GetParam().inPlace);
    if (values) {
        EXPECT_EQ(*values, tokenized(GetParam().line));
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, IMAPValueScanner, ::testing::Values(
    ScanCase{"summary_fetch", "* 1 FETCH (UID 5 FLAGS (\\Seen) ENVELOPE (NIL \"Hi\" ((\"A\" NIL \"a\" \"b.nl\")) NIL) "
        "BODY[HEADER.FIELDS (LIST-UNSUBSCRIBE)] {4}\r\nab\r\n)", true},
    ScanCase{"nil_in_any_case_and_stray_close", ") nil Nil NILS )", true},
    ScanCase{"literal_with_plus_and_short_line", "{5+}\r\nhello {500}\r\nabc", true},
    ScanCase{"literal_count_beyond_int64", "x {99999999999999999999}\r\nabc", true},
    ScanCase{"empty_string_and_list", "\"\" () x", true},
    ScanCase{"escape_in_string", R"("say \"hi\"")", false},
    ScanCase{"unclosed_string", "\"open (x", false},
    ScanCase{"unterminated_list", "(a (b", false},
    ScanCase{"bad_literal", "a {-5}\r\nxxxxx", false},
    ScanCase{"non_ascii_atom", "caf\xc3\xa9", false},
    ScanCase{"nesting_bound", QByteArray(IMAP::maxNesting + 1, '(') + "x" + QByteArray(IMAP::maxNesting + 1, ')'), false}),
    [](const auto &info) { return std::string(info.param.name); });

// The summary read in place gives what the general reading gives: each response once as it
// stands and once with an escape in its Message-ID, which no summary field uses but which
// sends the response down the general path.
struct SummaryCase {
    const char *name;
    QByteArray items;
};

class IMAPSummaryInPlace : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(IMAPSummaryInPlace, MatchesTheGeneralReading)
{
    const auto response = [](const QByteArray &messageId) {
        return "* 4 FETCH (" + GetParam().items + " ENVELOPE (NIL \"Onderwerp caf\xc3\xa9 =?utf-8?Q?caf=C3=A9?=\" "
            "((\"Anna\" NIL \"anna\" \"example.nl\")) NIL NIL NIL NIL NIL NIL " + messageId + "))";
    };
    const auto inPlace = IMAP::message(response("\"<m1@x>\""));
    const auto general = IMAP::message(response("\"<m1\\\\@x>\""));
    ASSERT_TRUE(inPlace);
    EXPECT_EQ(inPlace, general);
}

INSTANTIATE_TEST_SUITE_P(Responses, IMAPSummaryInPlace, ::testing::Values(
    SummaryCase{"plain", "UID 7 FLAGS (\\Seen $Forwarded) INTERNALDATE \"05-Mar-2024 10:00:00 +0100\""},
    SummaryCase{"names_in_odd_case_and_quoted", "uid 7 \"Flags\" (\\ANSWERED) internaldate \" 5-Mar-2024 10:00:00 +0100\""},
    SummaryCase{"later_item_wins", "UID 7 UID 8 FLAGS (\\Seen) FLAGS ()"},
    SummaryCase{"first_header_fields_in_order_wins",
        "UID 7 BODY[HEADER.FIELDS.NOT (X)] {19}\r\nList-Unsubscribe: x BODY[HEADER.FIELDS (CONTENT-TYPE)] {30}\r\nContent-Type: multipart/mixed"},
    SummaryCase{"header_fields_name_with_underscore_sorts_after_letters",
        "UID 7 body[header.fields_x] {19}\r\nList-Unsubscribe: x body[header.fields.a] {0}\r\n"},
    SummaryCase{"header_fields_nil", "UID 7 BODY[HEADER.FIELDS (LIST-UNSUBSCRIBE)] NIL"},
    SummaryCase{"internaldate_as_atom", "UID 7 INTERNALDATE x"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(IMAPSummaryInPlace, ReadsTheLaterItemAndTheFirstHeaderFields)
{
    const auto message = IMAP::message("* 1 FETCH (UID 7 uid 9 body[header.fields.not (x)] {19}\r\nList-Unsubscribe: x "
                                       "BODY[HEADER.FIELDS (A)] {30}\r\nContent-Type: multipart/mixed ENVELOPE)");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->uid, 9u);
    EXPECT_FALSE(message->isNewsletter);
    EXPECT_TRUE(message->hasAttachments);
}

} // namespace
