#include "protocols/IMAPResponseReader.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

using Status = IMAPResponseReader::Status;

QList<QByteArray> responses(IMAPResponseReader &reader)
{
    QList<QByteArray> result;
    QByteArray response;
    while (reader.next(response) == Status::response)
        result.append(response);
    return result;
}

// What Dovecot sends for a whole-message fetch, with literals that hold CR LF and "{n}".
const QByteArray transcript =
    "* OK [CAPABILITY IMAP4rev1 IDLE] Dovecot ready.\r\n"
    "* 1 FETCH (UID 5 BODY[] {5}\r\na\r\nbc)\r\n"
    "* 2 FETCH (BODY[1] {0}\r\n BODY[2] {7}\r\n{3}\r\nab)\r\n"
    "S1 OK Fetch completed.\r\n";

const QList<QByteArray> expected = {
    "* OK [CAPABILITY IMAP4rev1 IDLE] Dovecot ready.",
    "* 1 FETCH (UID 5 BODY[] {5}\r\na\r\nbc)",
    "* 2 FETCH (BODY[1] {0}\r\n BODY[2] {7}\r\n{3}\r\nab)",
    "S1 OK Fetch completed.",
};

TEST(IMAPResponseReader, FramesLinesAndLiterals)
{
    IMAPResponseReader reader;
    reader.append(transcript);
    EXPECT_EQ(responses(reader), expected);
    EXPECT_EQ(reader.buffered(), 0);
}

TEST(IMAPResponseReader, FramesTheSameFedOneByteAtATime)
{
    IMAPResponseReader reader;
    QList<QByteArray> result;
    for (const char byte : transcript) {
        reader.append(QByteArrayView(&byte, 1));
        result += responses(reader);
    }
    EXPECT_EQ(result, expected);
}

TEST(IMAPResponseReader, LoneCrOrLfDoesNotEndALine)
{
    IMAPResponseReader reader;
    reader.append("* a\rb\nc");
    EXPECT_TRUE(responses(reader).isEmpty());
    reader.append("\r\n");
    EXPECT_EQ(responses(reader), QList<QByteArray>{"* a\rb\nc"});
}

TEST(IMAPResponseReader, RefusesWhatIsTooLarge)
{
    {
        IMAPResponseReader reader(16, 100);
        reader.append("* 0123456789abcdefg");
        QByteArray response;
        EXPECT_EQ(reader.next(response), Status::tooLarge);
    }
    {
        IMAPResponseReader reader(16, 100);
        reader.append("* 0123456789abcd\r\n* {101}\r\n");
        QByteArray response;
        EXPECT_EQ(reader.next(response), Status::response);
        EXPECT_EQ(reader.next(response), Status::tooLarge);
    }
    {
        // A count no integer holds is as much too large as any other beyond the bound.
        IMAPResponseReader reader;
        reader.append("* 1 FETCH (BODY[] {99999999999999999999}\r\nabc");
        QByteArray response;
        EXPECT_EQ(reader.next(response), Status::tooLarge);
    }
    {
        IMAPResponseReader reader(16, 100);
        reader.append("* {100}\r\n");
        QByteArray response;
        EXPECT_EQ(reader.next(response), Status::needMore);
        reader.append(QByteArray(100, 'x') + "\r\n");
        EXPECT_EQ(reader.next(response), Status::response);
        EXPECT_EQ(response.size(), 9 + 100);
    }
}

// A response stays in the buffer while it is framed; dropping what was read before must not
// move it out from under the reader.
TEST(IMAPResponseReader, FramesAResponseAcrossBufferCompaction)
{
    QByteArray stream;
    QList<QByteArray> sent;
    for (int i = 0; i < 2000; ++i)
        sent.append("* " + QByteArray::number(i) + " FETCH (UID " + QByteArray::number(i) + " FLAGS (\\Seen))");
    sent.append("* 1 FETCH (BODY[] {200000}\r\n" + QByteArray(200000, 'x') + ")");
    sent.append("S1 OK done");
    for (const auto &response : sent)
        stream += response + "\r\n";

    IMAPResponseReader reader;
    QList<QByteArray> result;
    for (qsizetype at = 0; at < stream.size(); at += 1000) {
        reader.append(QByteArrayView(stream).sliced(at, std::min<qsizetype>(1000, stream.size() - at)));
        result += responses(reader);
    }
    EXPECT_EQ(result, sent);
    EXPECT_EQ(reader.buffered(), 0);
}

} // namespace
