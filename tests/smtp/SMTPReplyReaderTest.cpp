#include "protocols/SMTPReplyReader.h"

#include <QList>
#include <gtest/gtest.h>
#include <optional>

namespace {

using Reply = SMTPReplyReader::Reply;
using Status = SMTPReplyReader::Status;

struct ReaderCase {
    const char *name;
    QByteArray stream;
    QList<Reply> replies;
    std::optional<QString> refused; // none: the stream ends needing more
};

void PrintTo(const ReaderCase &c, std::ostream *out) { *out << c.name; }

// Small bounds, so the refusals need no large inputs.
SMTPReplyReader smallReader()
{
    return SMTPReplyReader(40, 3);
}

// Reads replies until the reader stops; the refused text when it stopped on a malformed stream.
std::optional<QString> readAll(SMTPReplyReader &reader, QList<Reply> &replies)
{
    Reply reply;
    Status status;
    while ((status = reader.next(reply)) == Status::reply)
        replies.append(reply);
    return status == Status::malformed ? std::optional(reader.refused()) : std::nullopt;
}

class ReplyFraming : public testing::TestWithParam<ReaderCase> {};

TEST_P(ReplyFraming, ReadsTheSameWholeAndByteByByte)
{
    SMTPReplyReader whole = smallReader();
    whole.append(GetParam().stream);
    QList<Reply> replies;
    EXPECT_EQ(readAll(whole, replies), GetParam().refused);
    EXPECT_EQ(replies, GetParam().replies);

    SMTPReplyReader bytewise = smallReader();
    QList<Reply> bytewiseReplies;
    std::optional<QString> refused;
    for (const char byte : GetParam().stream) {
        bytewise.append(QByteArrayView(&byte, 1));
        refused = readAll(bytewise, bytewiseReplies);
        if (refused)
            break;
    }
    EXPECT_EQ(refused, GetParam().refused);
    EXPECT_EQ(bytewiseReplies, GetParam().replies);
}

INSTANTIATE_TEST_SUITE_P(SMTP, ReplyFraming, testing::Values(
    ReaderCase{"greeting", "220 smtp.example.nl ESMTP ready\r\n", {{220, "smtp.example.nl ESMTP ready"}}, std::nullopt},
    ReaderCase{"multilineJoinedWithBlanks", "250-smtp.example.nl\r\n250-PIPELINING\r\n250 AUTH PLAIN\r\n",
               {{250, "smtp.example.nl PIPELINING AUTH PLAIN"}}, std::nullopt},
    ReaderCase{"codeAlone", "250\r\n354 \r\n", {{250, ""}, {354, ""}}, std::nullopt},
    ReaderCase{"continuationWithoutText", "250-\r\n250 ok\r\n", {{250, " ok"}}, std::nullopt},
    ReaderCase{"anyCharacterButABlankContinues", "250xfirst\r\n251 last\r\n", {{251, "first last"}}, std::nullopt},
    ReaderCase{"partialLineWaits", "220 ready\r\n250 ok", {{220, "ready"}}, std::nullopt},
    ReaderCase{"loneCrAndLfStayInTheLine", "250 a\rb\nc\r\n", {{250, "a\rb\nc"}}, std::nullopt},
    ReaderCase{"invalidUtf8Replaced", "550 \xFF\xE2\x82\r\n", {{550, QStringLiteral("\uFFFD\uFFFD")}}, std::nullopt},
    ReaderCase{"noCode", "OK\r\n", {}, "OK"},
    ReaderCase{"emptyLine", "\r\n", {}, ""},
    ReaderCase{"codeTooShort", "25 ok\r\n", {}, "25 ok"},
    ReaderCase{"signedCode", "+25 ok\r\n", {}, "+25 ok"},
    ReaderCase{"letterInCode", "2x0 ok\r\n", {}, "2x0 ok"},
    ReaderCase{"badLineInsideAReply", "250-first\r\nsecond\r\n", {}, "second"},
    ReaderCase{"refusedAfterAGoodReply", "220 ready\r\nnope\r\n220 again\r\n", {{220, "ready"}}, "nope"},
    ReaderCase{"tooManyLinesShowsTheFirst", "250-a\r\n250-b\r\n250-c\r\n250 d\r\n", {}, "250-a"},
    ReaderCase{"linesUpToTheBound", "250-a\r\n250-b\r\n250 c\r\n", {{250, "a b c"}}, std::nullopt},
    ReaderCase{"lineAtTheBound", "250 " + QByteArray(36, 'x') + "\r\n", {{250, QString(36, u'x')}}, std::nullopt},
    ReaderCase{"lineOverTheBound", "250 " + QByteArray(37, 'y') + "\r\n", {}, "250 " + QString(37, u'y')},
    ReaderCase{"unendedLineOverTheBound", QByteArray(41, 'z'), {}, QString(41, u'z')},
    ReaderCase{"crAtTheBoundMayStartTheEnd", QByteArray(40, 'z') + "\r", {}, std::nullopt},
    ReaderCase{"crInsideAnUnendedLineCounts", QByteArray(40, 'z') + "\rz", {}, QString(40, u'z') + "\rz"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SMTPReplyReader, KeepsTheBytesAfterAReply)
{
    SMTPReplyReader reader;
    reader.append("220 go ahead\r\n250 injected");
    Reply reply;
    ASSERT_EQ(reader.next(reply), Status::reply);
    EXPECT_EQ(reply, (Reply{220, "go ahead"}));
    EXPECT_EQ(reader.unread(), "250 injected");
}

TEST(SMTPReplyReader, StaysRefusedOnceMalformed)
{
    SMTPReplyReader reader;
    reader.append("bad\r\n");
    Reply reply;
    EXPECT_EQ(reader.next(reply), Status::malformed);
    reader.append("250 ok\r\n");
    EXPECT_EQ(reader.next(reply), Status::malformed);
    EXPECT_EQ(reader.refused(), "bad");
}

TEST(SMTPReplyReader, ShowsOnlyTheStartOfAnOverlongLine)
{
    SMTPReplyReader reader;
    reader.append(QByteArray(SMTPReplyReader::defaultMaximumLineBytes + 1, 'x'));
    Reply reply;
    EXPECT_EQ(reader.next(reply), Status::malformed);
    EXPECT_EQ(reader.refused(), QString(240, u'x'));
}

} // namespace
