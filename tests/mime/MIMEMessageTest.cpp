/*
 * Feeds raw message bytes to the MIME reader and compares what comes out: the split into headers
 * and body, the flat list of leaf parts, the HTML to display, attachments, inline images and
 * dates. Most groups are tables, where a case struct holds a name, an input and the expected
 * result, and a single parameterised body runs once for each entry. The names double as test
 * names, so within a table they must be unique and made of letters, digits or underscores. One
 * larger message with nested multiparts checks that the separate steps work together.
 */
#include "protocols/MIMEMessage.h"

#include <gtest/gtest.h>

namespace {

// Lets messages be written with bare line feeds and tested with network line ends. The input must
// not already hold "\r\n", because the line feed in it would be replaced too, giving "\r\r\n".
QByteArray crlf(QByteArray text)
{
    return text.replace("\n", "\r\n");
}

struct SplitCase {
    const char *name;
    QByteArray data;
    MIMEHeaders headers;
    QByteArray body;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name on
// failure instead of a dump of the struct's bytes. It must stay in the same namespace as the
// struct.
void PrintTo(const SplitCase &c, std::ostream *out) { *out << c.name; }

class SplitHeaders : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitHeaders, CutsHeaderBlockAndBody)
{
    const auto [headers, body] = MIME::splitHeaders(GetParam().data);
    EXPECT_EQ(headers, GetParam().headers);
    EXPECT_EQ(body, GetParam().body);
}

// A message that starts with a line break has an empty header block: that one break is consumed,
// and everything after it is body, later empty lines included. In unicodeLineBreak the bytes E2 80
// A8 are U+2028, which ends a header line as a line feed does. The literal is cut in two there
// because B is a hex digit and would otherwise be read as part of the \xA8 escape.
INSTANTIATE_TEST_SUITE_P(MIME, SplitHeaders, testing::Values(
    SplitCase{"noEmptyLine", "Subject: a\nFrom: b", {{"Subject", "a"}, {"From", "b"}}, ""},
    SplitCase{"leadingBreakThenText", "\nHello\n\nWorld", {}, "Hello\n\nWorld"},
    SplitCase{"leadingCrLfThenText", "\r\nHello", {}, "Hello"},
    SplitCase{"twoLeadingLineFeeds", "\n\nBody", {}, "Body"},
    SplitCase{"crLfLines", "Subject: a\r\nTo: b\r\n\r\nBody\r\n", {{"Subject", "a"}, {"To", "b"}}, "Body\r\n"},
    SplitCase{"foldedSubject", "Subject: one\n   two\n\n", {{"Subject", "one two"}}, ""},
    SplitCase{"lineWithoutColonDropped", "A: 1\ngarbage\nB: 2\n\n", {{"A", "1"}, {"B", "2"}}, ""},
    SplitCase{"blanksAroundName", " X-Name : value \n\n", {{"X-Name", "value"}}, ""},
    SplitCase{"unicodeLineBreak", "A: 1\xE2\x80\xA8" "B: 2\n\n", {{"A", "1"}, {"B", "2"}}, ""},
    SplitCase{"invalidUtf8Replaced", "A: \xFF\n\n", {{"A", QStringLiteral("\uFFFD")}}, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MIMEMessage, HeaderLookupIgnoresCaseAndReturnsFirst)
{
    const MIMEMessage message("Received: one\nContent-Type: text/plain\nReceived: two\n\nx");
    EXPECT_EQ(message.header("content-type"), "text/plain");
    EXPECT_EQ(message.header("RECEIVED"), "one");
    EXPECT_EQ(message.header("X-Missing"), std::nullopt);
}

// An alternative part (boundary inner) sits inside a mixed one (boundary outer), which also
// carries a PDF. The details that matter are a quoted comma in To, a date with a trailing comment,
// text in ISO-8859-1 with a soft line break, an upper-case encoding name followed by a blank, and
// base64 spread over two lines.
const QByteArray mixedMessage = crlf(
    "From: =?utf-8?q?Jos=C3=A9?= <jose@example.es>\n"
    "To: \"Jansen, Piet\" <piet@example.nl>, kees@example.nl\n"
    "Subject: =?utf-8?B?SMOpIGRhYXI=?=\n"
    "Date: Tue, 3 Jun 2025 10:00:00 +0200 (CEST)\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\n"
    "\n"
    "This is the preamble.\n"
    "--outer\n"
    "Content-Type: multipart/alternative; boundary=inner\n"
    "\n"
    "--inner\n"
    "Content-Type: text/plain; charset=iso-8859-1\n"
    "Content-Transfer-Encoding: quoted-printable\n"
    "\n"
    "caf=E9 =\n"
    "au lait\n"
    "--inner\n"
    "Content-Type: text/html; charset=utf-8\n"
    "\n"
    "<p>caf\xC3\xA9</p>\n"
    "--inner--\n"
    "--outer\n"
    "Content-Type: application/pdf; name=\"rapport.pdf\"\n"
    "Content-Disposition: attachment; filename*=utf-8''Jaar%20overzicht.pdf\n"
    "Content-Transfer-Encoding: BASE64 \n"
    "\n"
    "JVBERi0x\n"
    "LjQK\n"
    "--outer--\n"
    "The epilogue.\n");

TEST(MIMEMessage, NestedMultipartGivesLeavesInOrder)
{
    const MIMEMessage message(mixedMessage);
    // ASSERT rather than EXPECT, since it leaves the test at once and the indexing below would
    // otherwise run past the end of the list.
    ASSERT_EQ(message.parts.size(), 3);
    EXPECT_EQ(message.parts[0].contentType(), "text/plain");
    // The byte E9 is é in ISO-8859-1, and the "=" at the line end joins the two lines, so "caf=E9
    // =" and "au lait" become one line.
    EXPECT_EQ(message.parts[0].text(), QStringLiteral("café au lait"));
    EXPECT_EQ(message.parts[1].contentType(), "text/html");
    // The line break before a delimiter belongs to the delimiter, so the body ends at the closing
    // tag.
    EXPECT_EQ(message.parts[1].body, "<p>caf\xC3\xA9</p>");
    // The line break inside the base64 is skipped: JVBERi0x gives "%PDF-1" and LjQK gives ".4"
    // with a line feed.
    EXPECT_EQ(message.parts[2].decoded(), "%PDF-1.4\n");
    // The extended filename* of the disposition wins over the name in Content-Type, and its %20 is
    // decoded to a space.
    EXPECT_EQ(message.parts[2].filename(), "Jaar overzicht.pdf");
    EXPECT_EQ(message.html(), QStringLiteral("<p>café</p>"));
    ASSERT_EQ(message.attachments().size(), 1);
    EXPECT_EQ(message.attachments()[0].contentType(), "application/pdf");
    EXPECT_EQ(message.subject(), QStringLiteral("Hé daar"));
    EXPECT_EQ(message.addresses("From"), QList<Address>({{QStringLiteral("José"), "jose@example.es"}}));
    // Two and not three, because the comma in "Jansen, Piet" stands between quotes and doesn't
    // separate addresses.
    EXPECT_EQ(message.addresses("To").size(), 2);
    EXPECT_EQ(message.addresses("Cc"), QList<Address>());
    // 10:00 at +0200 is 08:00 UTC, and the comment (CEST) after the offset has no influence.
    EXPECT_EQ(message.date(), Date::fromSecondsSince1970(1748937600));
}

struct DisplayCase {
    const char *name;
    QByteArray data;
    QString html;
};

void PrintTo(const DisplayCase &c, std::ostream *out) { *out << c.name; }

class Display : public testing::TestWithParam<DisplayCase> {};

TEST_P(Display, ChoosesThePartToShow)
{
    EXPECT_EQ(MIMEMessage(GetParam().data).html(), GetParam().html);
}

// HTML wins over plain text whatever their order and also when it sits one multipart deeper. Plain
// text is the fallback: it is escaped, so "<" becomes "&lt;", and wrapped in a div that preserves
// its line breaks. A part without a Content-Type counts as plain text. An HTML part marked as
// attachment is not shown, which leaves an empty string.
INSTANTIATE_TEST_SUITE_P(MIME, Display, testing::Values(
    DisplayCase{"htmlAfterPlain",
                "Content-Type: multipart/alternative; boundary=b\n\n--b\n\nplain\n--b\nContent-Type: text/html\n\n<b>html</b>\n--b--\n",
                "<b>html</b>"},
    DisplayCase{"htmlBeforePlain",
                "Content-Type: multipart/alternative; boundary=b\n\n--b\nContent-Type: text/html\n\n<b>html</b>\n--b\n\nplain\n--b--\n",
                "<b>html</b>"},
    DisplayCase{"htmlOneLevelDeeper",
                "Content-Type: multipart/mixed; boundary=a\n\n--a\n\nplain\n--a\nContent-Type: multipart/related; boundary=b\n\n"
                "--b\nContent-Type: text/html\n\n<b>html</b>\n--b--\n--a--\n",
                "<b>html</b>"},
    DisplayCase{"plainTextEscaped", "Subject: x\n\na < b & c", "<div style=\"white-space: pre-wrap\">a &lt; b &amp; c</div>"},
    DisplayCase{"partWithoutContentType", "\nhello", "<div style=\"white-space: pre-wrap\">hello</div>"},
    DisplayCase{"htmlAttachmentNotShown",
                "Content-Type: text/html\nContent-Disposition: attachment\n\n<b>x</b>", ""},
    DisplayCase{"nothingToShow", "Content-Type: image/png\n\nxx", ""}),
    [](const auto &info) { return std::string(info.param.name); });

struct PartsCase {
    const char *name;
    QByteArray data;
    QList<QByteArray> bodies;
};

void PrintTo(const PartsCase &c, std::ostream *out) { *out << c.name; }

class LeafParts : public testing::TestWithParam<PartsCase> {};

TEST_P(LeafParts, FlattenTheTree)
{
    QList<QByteArray> bodies;
    // The temporary message lives until the loop ends because parts is a data member of it. If
    // parts became a function returning a reference, the message could be destroyed before the
    // first pass.
    for (const auto &part : MIMEMessage(GetParam().data).parts)
        bodies.append(part.body);
    EXPECT_EQ(bodies, GetParam().bodies);
}

// Without a closing delimiter the last part runs to the end of the message. A multipart type
// without a boundary can't be cut, so its whole body becomes one part, whereas a boundary that
// never occurs in the body gives no parts. A delimiter on the very last line does open a part, an
// empty one.
INSTANTIATE_TEST_SUITE_P(MIME, LeafParts, testing::Values(
    PartsCase{"preambleAndEpilogueIgnored", "Content-Type: multipart/mixed; boundary=b\n\npre\n--b\n\none\n--b\n\ntwo\n--b--\npost\n", {"one", "two"}},
    PartsCase{"noClosingDelimiterKeepsLastPart", "Content-Type: multipart/mixed; boundary=b\n\n--b\n\none\n--b\n\ntwo\n", {"one", "two\n\n"}},
    PartsCase{"crLfBecomesLf", crlf("Content-Type: multipart/mixed; boundary=b\n\n--b\n\na\nb\n--b--\n"), {"a\nb"}},
    PartsCase{"blanksAfterDelimiter", "Content-Type: multipart/mixed; boundary=b\n\n--b  \n\none\n--b-- \n", {"one"}},
    PartsCase{"noDelimiterNoParts", "Content-Type: multipart/mixed; boundary=b\n\nno parts here\n", {}},
    PartsCase{"withoutBoundaryOnePart", "Content-Type: multipart/mixed\n\n--b\n\none\n", {"--b\n\none\n"}},
    PartsCase{"delimiterAsLastLine", "Content-Type: multipart/mixed; boundary=b\n\n--b", {""}}),
    [](const auto &info) { return std::string(info.param.name); });

// Wraps a text leaf in the given number of multiparts, from the inside out. The loop counts down,
// so level 1 ends up outermost: nested(2) gives b1= around b2= around the leaf.
QByteArray nested(int depth)
{
    QByteArray message = "Content-Type: text/plain\n\nleaf";
    for (int level = depth; level > 0; --level) {
        // The closing "=" keeps one boundary from being the start of another, as b1 would be of
        // b10. It also makes the quotes in the header necessary.
        const QByteArray boundary = "b" + QByteArray::number(level) + "=";
        message = "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n--" + boundary + "\n" + message + "\n--" + boundary + "--\n";
    }
    return message;
}

TEST(MIMEMessage, NestingIsBounded)
{
    const MIMEMessage allowed(nested(MIME::maximumMultipartDepth));
    ASSERT_EQ(allowed.parts.size(), 1);
    EXPECT_EQ(allowed.parts[0].body, "leaf");

    // One level past the limit, the innermost multipart is not opened but kept as a leaf, so there
    // is still one part and its type is multipart.
    const MIMEMessage tooDeep(nested(MIME::maximumMultipartDepth + 1));
    ASSERT_EQ(tooDeep.parts.size(), 1);
    EXPECT_TRUE(tooDeep.parts[0].contentType().startsWith("multipart/"));

    EXPECT_EQ(MIMEMessage(nested(5000)).parts.size(), 1);
}

TEST(MIMEMessage, InlineImagesNeedTheirCidInTheHtml)
{
    const auto message = [](const QByteArray &html) {
        return MIMEMessage("Content-Type: multipart/related; boundary=b\n\n--b\nContent-Type: text/html\n\n" + html +
                           "\n--b\nContent-Type: image/png\nContent-ID: <img1>\nContent-Transfer-Encoding: base64\n\niVBO\n--b--\n");
    };
    const auto shown = message("<img src=\"cid:img1\">");
    // The image counts as inline because the HTML refers to cid:img1. The angle brackets around
    // the Content-ID are not part of the identifier.
    ASSERT_EQ(shown.inline_().size(), 1);
    EXPECT_EQ(shown.inline_()[0].contentID(), "img1");
    // The reference is matched with regard to case, so "CID:" doesn't count and the image is not
    // inline.
    EXPECT_TRUE(message("<img src=\"CID:img1\">").inline_().isEmpty());
}

struct AttachmentCase {
    const char *name;
    QByteArray headers;
    bool isAttachment;
};

void PrintTo(const AttachmentCase &c, std::ostream *out) { *out << c.name; }

class Attachment : public testing::TestWithParam<AttachmentCase> {};

TEST_P(Attachment, IsRecognised)
{
    // value(0) gives a default-constructed part when the list is empty, so a parse without parts
    // ends in a comparison and not in an index out of range.
    EXPECT_EQ(MIMEMessage(GetParam().headers + "\n\nx").parts.value(0).isAttachment(), GetParam().isAttachment);
}

// An explicit attachment disposition decides regardless of case. Otherwise a file name makes an
// image or PDF an attachment even when it is marked inline, but not a text part. An image without
// a name is not an attachment.
INSTANTIATE_TEST_SUITE_P(MIME, Attachment, testing::Values(
    AttachmentCase{"dispositionAttachment", "Content-Type: text/plain\nContent-Disposition: ATTACHMENT", true},
    AttachmentCase{"namedImageInline", "Content-Type: image/png; name=a.png\nContent-Disposition: inline", true},
    AttachmentCase{"namedTextInline", "Content-Type: text/plain; name=a.txt", false},
    AttachmentCase{"unnamedImage", "Content-Type: image/png", false},
    AttachmentCase{"encodedFilename", "Content-Type: application/pdf\nContent-Disposition: inline; filename=\"=?utf-8?q?a=C3=A9.pdf?=\"", true}),
    [](const auto &info) { return std::string(info.param.name); });

struct DateCase {
    const char *name;
    QString text;
    std::optional<double> secondsSince1970;
};

void PrintTo(const DateCase &c, std::ostream *out) { *out << c.name; }

class Dates : public testing::TestWithParam<DateCase> {};

TEST_P(Dates, Parse)
{
    const auto date = MIME::parseDate(GetParam().text);
    // Converts to seconds inside an optional, so that a refused date and a wrong date are told
    // apart by one comparison.
    EXPECT_EQ(date ? std::optional(date->secondsSince1970()) : std::nullopt, GetParam().secondsSince1970);
}

// The seconds are UTC: 23:00 on 2 June at -0500 is 04:00 on 3 June, 1748923200. Weekday and
// seconds may be absent, but a date without a zone is refused, as is 31 June.
INSTANTIATE_TEST_SUITE_P(MIME, Dates, testing::Values(
    DateCase{"withComment", "Tue, 3 Jun 2025 10:00:00 +0200 (CEST)", 1748937600},
    DateCase{"withoutWeekday", "3 Jun 2025 10:00:00 +0200", 1748937600},
    DateCase{"withoutSeconds", "Tue, 3 Jun 2025 10:00 +0200", 1748937600},
    DateCase{"negativeOffset", "Mon, 02 Jun 2025 23:00:00 -0500", 1748923200},
    DateCase{"withoutZone", "Tue, 3 Jun 2025 10:00:00", std::nullopt},
    DateCase{"impossibleDay", "Tue, 31 Jun 2025 10:00:00 +0200", std::nullopt},
    DateCase{"garbage", "gisteren", std::nullopt},
    DateCase{"empty", "", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
