#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Frames the bytes of a connection into responses: a line plus, for each "{n}" announcement
// at its end, CR LF, exactly n bytes and the next line. The response is its wire bytes without
// the final CR LF; literals are taken by count and never searched. Knows nothing of the grammar.
class IMAPResponseReader {
public:
    static constexpr qsizetype defaultMaxLine = 8 * 1024 * 1024;
    static constexpr qint64 defaultMaxLiteral = 256 * 1024 * 1024;

    enum class Status { response, needMore, tooLarge };

    explicit IMAPResponseReader(qsizetype maxLine = defaultMaxLine, qint64 maxLiteral = defaultMaxLiteral);

    void append(QByteArrayView bytes);

    // The next complete response into `response`, or what stops it: more bytes are needed, or
    // a line or literal beyond the bounds (the stream cannot be framed any further).
    Status next(QByteArray &response);

    // Received bytes not yet taken into a response.
    qsizetype buffered() const { return m_buffer.size() - m_next; }

private:
    void compact();

    qsizetype m_maxLine;
    qint64 m_maxLiteral;
    QByteArray m_buffer;
    // The response being framed stays in the buffer from its first byte, so that a whole
    // response is one copy.
    qsizetype m_start = 0;    // the first byte of the response being framed
    qsizetype m_next = 0;     // the first byte not yet taken into it
    qsizetype m_scanned = 0;  // bytes after m_next already searched for CR LF
    qint64 m_literalLeft = -1; // bytes of a literal still to take, or -1 while reading a line
};
