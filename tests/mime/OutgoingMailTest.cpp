/*
 * Checks the writing of outgoing mail, from the whole message down to the helpers that encode
 * text, header words, addresses, base64 and dates. Whole messages are compared as text after their
 * random boundaries have been replaced by numbered names, and some are also read back with
 * MIMEMessage to show that writer and reader agree. The helpers are tested with tables of inputs
 * and exact outputs, chosen around the line length limits. The expected dates hold in a single
 * time zone, which a global test environment sets before the first test runs.
 */
#include "protocols/MIMEMessage.h"
#include "protocols/OutgoingMail.h"
#include "protocols/OutgoingMailWriter.h"

#include <QRegularExpression>
#include <ctime>
#include <gtest/gtest.h>

namespace {

using namespace OutgoingMailWriter;

// The Date header is written in local time; pin the zone the expected texts are written in.
class AmsterdamTime : public testing::Environment {
public:
    void SetUp() override
    {
        // The order matters: tzset reads TZ, so the variable has to be set first.
        qputenv("TZ", "Europe/Amsterdam");
        tzset();
    }
};

// The initialiser is what counts: it registers the environment before main starts the tests.
// GoogleTest takes ownership of the object, so it must not be deleted here.
const testing::Environment *const amsterdamTime = testing::AddGlobalTestEnvironment(new AmsterdamTime);

OutgoingMail sampleMail(QList<OutgoingMail::Attachment> attachments = {}, QList<Address> bcc = {})
{
    OutgoingMail mail({"Jan de Vries", "jan@example.nl"}, {{"", "piet@example.nl"}}, {}, std::move(bcc), "Hallo",
                      "Tot morgen.", "<p>Tot morgen.</p>", std::move(attachments), std::nullopt);
    // Fixes the date after construction, so that the Date header can be compared literally.
    mail.date = Date::fromSecondsSince1970(1725365109); // Tue, 3 Sep 2024 14:05:09 +0200
    return mail;
}

// The message with each boundary replaced by a fixed name, in order of first use.
QByteArray withNamedBoundaries(QByteArray message)
{
    // Matches the writer's prefix followed by an upper-case UUID. If the writer's boundary format
    // changes, nothing is replaced and the comparisons of whole messages fail.
    static const QRegularExpression boundary("mavrel-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    QStringList seen;
    for (const auto &match : boundary.globalMatch(QString::fromUtf8(message))) {
        // A boundary occurs several times, in its header and in each delimiter, and is listed
        // once. The position in the list gives the number, so BOUNDARY1 is the outermost
        // multipart.
        if (!seen.contains(match.captured()))
            seen.append(match.captured());
    }
    for (qsizetype i = 0; i < seen.size(); ++i)
        message.replace(seen[i].toUtf8(), "BOUNDARY" + QByteArray::number(i + 1));
    return message;
}

TEST(OutgoingMail, WritesAlternativeWithoutAttachments)
{
    const OutgoingMail mail = sampleMail();
    // The Message-ID is taken from the mail itself, which works because it stays the same between
    // calls. In the HTML part "=" is written as =3D, and the line breaks after "morg": that makes
    // 75 characters, and the "=" of the soft break is the 76th.
    const QByteArray expected =
        "From: \"Jan de Vries\" <jan@example.nl>\r\n"
        "To: piet@example.nl\r\n"
        "Subject: Hallo\r\n"
        "Date: Tue, 3 Sep 2024 14:05:09 +0200\r\n"
        "Message-ID: " + mail.messageId().toUtf8() + "\r\n"
        "MIME-Version: 1.0\r\n"
        "X-Mailer: Quorvale Mavrel\r\n"
        "Content-Type: multipart/alternative;\r\n boundary=\"BOUNDARY1\"\r\n"
        "\r\n"
        "--BOUNDARY1\r\n"
        "Content-Type: text/plain; charset=utf-8\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n"
        "\r\n"
        "Tot morgen.\r\n"
        "--BOUNDARY1\r\n"
        "Content-Type: text/html; charset=utf-8\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n"
        "\r\n"
        "<!DOCTYPE html><html><head><meta charset=3D\"utf-8\"></head><body><p>Tot morg=\r\n"
        "en.</p></body></html>\r\n"
        "--BOUNDARY1--\r\n";
    EXPECT_EQ(withNamedBoundaries(mail.rfc822()).toStdString(), expected.toStdString());
    // The identifier is 36 lower-case hex digits and hyphens, followed by the sender's domain.
    EXPECT_TRUE(QRegularExpression("^<[0-9a-f-]{36}@example\\.nl>$").match(mail.messageId()).hasMatch());
}

TEST(OutgoingMail, WrapsAttachmentsInMixed)
{
    // 104 bytes, more than the 57 that fit on one base64 line, and mostly control characters, so
    // reading it back covers both line breaks and binary content.
    const QByteArray data = QByteArray(100, '\x01') + "%PDF";
    const OutgoingMail mail = sampleMail({{"Jaar \"overzicht\".pdf", "application/pdf", data}, {QStringLiteral("café.txt"), "text/plain", "x"}});
    const QByteArray message = withNamedBoundaries(mail.rfc822());
    // The first empty line ends the message headers; adding 4 skips the two line breaks
    // themselves.
    const qsizetype bodyStart = message.indexOf("\r\n\r\n") + 4;
    EXPECT_TRUE(message.contains("Content-Type: multipart/mixed;\r\n boundary=\"BOUNDARY1\"\r\n\r\n"));
    // The alternative has to be the first part of the mixed one, with a boundary of its own.
    EXPECT_TRUE(message.sliced(bodyStart).startsWith("--BOUNDARY1\r\nContent-Type: multipart/alternative;\r\n boundary=\"BOUNDARY2\"\r\n\r\n--BOUNDARY2\r\n"));
    // The quotes in the file name are left out, because a bare quote would end the quoted
    // parameter early.
    EXPECT_TRUE(message.contains("Content-Type: application/pdf; name=\"Jaar overzicht.pdf\"\r\n"
                                 "Content-Disposition: attachment; filename=\"Jaar overzicht.pdf\"\r\n"
                                 "Content-Transfer-Encoding: base64\r\n\r\n"));
    // The base64 is the UTF-8 of "café.txt", in which é takes the two bytes C3 A9.
    EXPECT_TRUE(message.contains("filename=\"=?utf-8?B?Y2Fmw6kudHh0?=\""));
    EXPECT_TRUE(message.endsWith("\r\n--BOUNDARY1--\r\n"));

    const MIMEMessage parsed(mail.rfc822());
    // Four leaves: plain text and HTML from the alternative, then the two attachments.
    ASSERT_EQ(parsed.parts.size(), 4);
    EXPECT_EQ(parsed.parts[0].text(), "Tot morgen.");
    EXPECT_EQ(parsed.html(), "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><p>Tot morgen.</p></body></html>");
    ASSERT_EQ(parsed.attachments().size(), 2);
    EXPECT_EQ(parsed.attachments()[0].decoded(), data);
    EXPECT_EQ(parsed.attachments()[1].filename(), QStringLiteral("café.txt"));
}

TEST(OutgoingMail, BoundariesAreTheOnlyDifferences)
{
    const OutgoingMail mail = sampleMail({{"a.bin", "application/octet-stream", "abc"}});
    // A copy, because it keeps the date and Message-ID that the comparison below needs to be
    // equal.
    OutgoingMail withBcc = mail;
    withBcc.bcc = {{"Geheim", "geheim@example.nl"}};
    // Each call draws new boundaries, so two results of the same mail differ until the boundaries
    // are named.
    EXPECT_NE(mail.rfc822(), mail.rfc822());
    EXPECT_EQ(withNamedBoundaries(mail.rfc822()), withNamedBoundaries(mail.rfc822()));
    // Bcc addresses leave no trace in the message and appear only in the list of recipients.
    EXPECT_EQ(withNamedBoundaries(withBcc.rfc822()), withNamedBoundaries(mail.rfc822()));
    EXPECT_EQ(withBcc.recipients(), QList<Address>({{"", "piet@example.nl"}, {"Geheim", "geheim@example.nl"}}));
}

TEST(OutgoingMail, OptionalHeaders)
{
    OutgoingMail mail = sampleMail();
    mail.to.clear();
    QByteArray message = mail.rfc822();
    // To is written even when it is empty, while Cc, In-Reply-To and References are left out when
    // they have no value. Including the next header name in the search proves that nothing follows
    // "To: " on its line.
    EXPECT_TRUE(message.contains("\r\nTo: \r\nSubject"));
    EXPECT_FALSE(message.contains("Cc:"));
    EXPECT_FALSE(message.contains("In-Reply-To:"));
    EXPECT_FALSE(message.contains("References:"));
    mail.cc = {{"", "kees@example.nl"}};
    mail.inReplyTo = "<abc@example.nl>";
    message = mail.rfc822();
    EXPECT_TRUE(message.contains("\r\nCc: kees@example.nl\r\n"));
    // The one identifier being answered fills both In-Reply-To and References.
    EXPECT_TRUE(message.contains("\r\nIn-Reply-To: <abc@example.nl>\r\nReferences: <abc@example.nl>\r\n"));
}

TEST(OutgoingMail, EmptyBodiesStillGiveBothParts)
{
    OutgoingMail mail = sampleMail();
    mail.text.clear();
    mail.html.clear();
    const MIMEMessage parsed(mail.rfc822());
    // An empty text doesn't drop its part: readers still get both alternatives, and the HTML one
    // keeps its surrounding document.
    ASSERT_EQ(parsed.parts.size(), 2);
    EXPECT_EQ(parsed.parts[0].body, "");
    EXPECT_EQ(parsed.parts[1].text(), "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body></body></html>");
}

struct DomainCase {
    const char *name;
    QString address;
    QString domain;
};

void PrintTo(const DomainCase &c, std::ostream *out) { *out << c.name; }

class MessageIdDomain : public testing::TestWithParam<DomainCase> {};

TEST_P(MessageIdDomain, ComesFromTheSender)
{
    const OutgoingMail mail({"", GetParam().address}, {}, {}, {}, "", "", "", {}, std::nullopt);
    EXPECT_TRUE(mail.messageId().endsWith(u'@' + GetParam().domain + u'>')) << qPrintable(mail.messageId());
}

// The domain is what follows the last "@". When nothing follows it, as in "jan@", the text before
// it is used, and an empty address gives the fixed fallback domain.
INSTANTIATE_TEST_SUITE_P(Writer, MessageIdDomain, testing::Values(
    DomainCase{"ordinary", "jan@example.nl", "example.nl"},
    DomainCase{"severalAts", "a@b@c.nl", "c.nl"},
    DomainCase{"noAt", "jan", "jan"},
    DomainCase{"trailingAt", "jan@", "jan"},
    DomainCase{"empty", "", OutgoingMail::fallbackMessageIdDomain.toString()}),
    [](const auto &info) { return std::string(info.param.name); });

struct TextCase {
    const char *name;
    QString input;
    QByteArray expected;
};

void PrintTo(const TextCase &c, std::ostream *out) { *out << c.name; }

class QuotedPrintableWriter : public testing::TestWithParam<TextCase> {};

TEST_P(QuotedPrintableWriter, Encodes)
{
    EXPECT_EQ(quotedPrintable(GetParam().input), GetParam().expected);
}

// A blank or tab at the end of a line is escaped, since it could get lost in transport, and so is
// a dot that starts a line of the input. Lines hold at most 76 characters including the "=" of a
// soft break. After 74 characters an escape like =3D would reach 77, so it moves whole to the next
// line. A dot that lands at the start of a line through a soft break is not escaped.
INSTANTIATE_TEST_SUITE_P(Writer, QuotedPrintableWriter, testing::Values(
    TextCase{"equalsAndTrailingBlank", "a = b ", "a =3D b=20"},
    TextCase{"trailingTab", "a\t", "a=09"},
    TextCase{"multiByte", QStringLiteral("é"), "=C3=A9"},
    TextCase{"leadingDot", ".\n..x", "=2E\r\n=2E.x"},
    TextCase{"lineBreaksNormalised", "a\r\nb\rc\n", "a\r\nb\r\nc\r\n"},
    TextCase{"softBreakAt76", QString(76, u'x'), QByteArray(75, 'x') + "=\r\nx"},
    TextCase{"escapeNeverSplit", QString(74, u'x') + u'=', QByteArray(74, 'x') + "=\r\n=3D"},
    TextCase{"dotAfterSoftBreakStaysLiteral", QString(75, u'x') + u'.', QByteArray(75, 'x') + "=\r\n."},
    TextCase{"empty", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

struct WordCase {
    const char *name;
    QString input;
    QString expected;
};

void PrintTo(const WordCase &c, std::ostream *out) { *out << c.name; }

class EncodedHeaderWord : public testing::TestWithParam<WordCase> {};

TEST_P(EncodedHeaderWord, Encodes)
{
    EXPECT_EQ(encodedHeaderWord(GetParam().input), GetParam().expected);
}

// Plain ASCII stays as it is, however long. A line break forces encoding, so the text after it
// can't become a header line. Each word holds at most 45 bytes, which is 60 characters of base64:
// 44 letters and the two bytes of é make 46, so é goes whole into a second word.
INSTANTIATE_TEST_SUITE_P(Writer, EncodedHeaderWord, testing::Values(
    WordCase{"plainAsciiUnchanged", QString(300, u'a'), QString(300, u'a')},
    WordCase{"accent", QStringLiteral("Café"), "=?utf-8?B?Q2Fmw6k=?="},
    WordCase{"lineBreakEncoded", "a\r\nBcc: x", "=?utf-8?B?YQ0KQmNjOiB4?="},
    WordCase{"chunksOf45Bytes", QString(44, u'a') + QStringLiteral("é"),
             "=?utf-8?B?" + QString::fromLatin1(QByteArray(44, 'a').toBase64()) + "?=\r\n =?utf-8?B?w6k=?="}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EncodedHeaderWord, NeverSplitsACharacterAndStaysShort)
{
    // Two of these take 50 bytes and don't fit in one word of 45, which is why five copies give
    // exactly five words at the end of the test.
    const QString family = QStringLiteral("👨‍👩‍👧‍👦"); // one grapheme of 25 bytes
    // Longer than any word may be, so it has to be cut inside the grapheme, though still between
    // code points.
    const QString zalgo = u'a' + QString(200, QChar(0x0301)); // one grapheme of 401 bytes
    for (const QString &text : {family.repeated(5), zalgo}) {
        const QStringList words = encodedHeaderWord(text).split(QStringLiteral("\r\n "));
        QString decoded;
        for (const QString &word : words) {
            ASSERT_TRUE(word.startsWith("=?utf-8?B?") && word.endsWith("?="));
            // Cuts off the 10 characters of the prefix and the 2 of the suffix. The ASSERT above
            // makes sure that both are there.
            const QByteArray bytes = QByteArray::fromBase64(word.sliced(10, word.size() - 12).toLatin1());
            EXPECT_LE(bytes.size(), 45);
            // Half a character decodes to U+FFFD, which encodes to other bytes than it came from,
            // so the round trip shows a bad cut.
            EXPECT_TRUE(QString::fromUtf8(bytes).toUtf8() == bytes) << "a character was split";
            decoded += QString::fromUtf8(bytes);
        }
        EXPECT_EQ(decoded, text);
    }
    EXPECT_EQ(encodedHeaderWord(family.repeated(5)).count("=?utf-8"), 5);
}

struct AddressCase {
    const char *name;
    Address address;
    QString expected;
};

void PrintTo(const AddressCase &c, std::ostream *out) { *out << c.name; }

class FormatAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(FormatAddress, Formats)
{
    EXPECT_EQ(formatAddress(GetParam().address), GetParam().expected);
}

// An ASCII name goes between quotes. A name with an accent or line break becomes an encoded word,
// which must stand outside quotes to be decoded. Without a name the address stands alone, without
// angle brackets.
INSTANTIATE_TEST_SUITE_P(Writer, FormatAddress, testing::Values(
    AddressCase{"plainName", {"Jan de Vries", "jan@example.nl"}, "\"Jan de Vries\" <jan@example.nl>"},
    AddressCase{"accentedName", {QStringLiteral("José"), "jose@example.es"}, "=?utf-8?B?Sm9zw6k=?= <jose@example.es>"},
    AddressCase{"nameWithLineBreak", {"a\nb", "x@example.nl"}, "=?utf-8?B?YQpi?= <x@example.nl>"},
    AddressCase{"nameWithQuoteBare", {"Jan \"JJ\" Vries", "jan@example.nl"}, "Jan \"JJ\" Vries <jan@example.nl>"},
    AddressCase{"emptyName", {"", "jan@example.nl"}, "jan@example.nl"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AddressHeader, FoldsOnlyLinesOver998Octets)
{
    QList<Address> many;
    // Forty recipients come to more than 2,300 octets, so at least two folds are needed.
    for (int i = 0; i < 40; ++i)
        many.append({QStringLiteral("Ontvanger %1").arg(i), QStringLiteral("ontvanger.nummer.%1@voorbeeld-bedrijf.nl").arg(i)});
    const QByteArray folded = addressHeader("To", many);
    qsizetype longest = 0;
    // Splitting at the line feed leaves the carriage return on each line, hence the limit of 999
    // below.
    for (const QByteArray &line : folded.split('\n'))
        longest = std::max(longest, line.size());
    EXPECT_LE(longest, 999); // 998 and the CR
    EXPECT_TRUE(folded.contains(",\r\n \"Ontvanger"));
    // Removing the line breaks must give back the plain list joined with ", ", so folding adds a
    // break before an existing space and nothing else. The copy is there because replace changes
    // the array in place.
    EXPECT_EQ(QByteArray(folded).replace("\r\n", ""), "To: " + [&] {
        QByteArrayList formatted;
        for (const Address &address : many)
            formatted.append(formatAddress(address).toUtf8());
        return formatted.join(", ");
    }());
    const QList<Address> few = many.mid(0, 3);
    EXPECT_FALSE(addressHeader("To", few).contains("\r\n"));
}

TEST(Base64Lines, BreaksAfter76Characters)
{
    // 57 bytes make exactly one line of 76 characters, so the sizes lie just below, on and just
    // above that, and on its double.
    for (const qsizetype size : {0, 1, 2, 56, 57, 58, 114, 1000}) {
        const QByteArray data = QByteArray(size, '\xA5');
        // Starts with a byte already present, to check that the function appends and leaves
        // earlier content alone.
        QByteArray out = "x";
        appendBase64Lines(out, data);
        EXPECT_EQ(out.size(), 1 + base64LinesSize(size));
        const QByteArrayList lines = out.sliced(1).split('\n');
        // Each line but the last has 76 characters and a carriage return. The last has no break:
        // for 58 bytes it holds one byte, so (57 % 57 / 3 + 1) * 4 = 4 characters. Size 0 is
        // separate because the formula would give 4 there too.
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].size(), i + 1 < lines.size() ? 77 : (size == 0 ? 0 : ((size - 1) % 57 / 3 + 1) * 4)) << size;
        EXPECT_EQ(QByteArray::fromBase64(out.sliced(1)), data) << size;
    }
}

TEST(FormatDate, UsesEnglishNamesAndTheLocalOffset)
{
    // Relies on the pinned zone, with one date in summer time and one in winter time. The day has
    // no leading zero.
    EXPECT_EQ(formatDate(Date::fromSecondsSince1970(1725365109)), "Tue, 3 Sep 2024 14:05:09 +0200");
    EXPECT_EQ(formatDate(Date::fromSecondsSince1970(1704067200)), "Mon, 1 Jan 2024 01:00:00 +0100");
}

} // namespace
