#include "protocols/IMAPResponseReader.h"

#include "protocols/IMAPValue.h"

#include <cstring>

namespace {

// The first CR LF at or after `from`, or -1.
qsizetype lineBreak(QByteArrayView bytes, qsizetype from)
{
    const char *const begin = bytes.data();
    const char *const end = begin + bytes.size();
    for (const char *at = begin + from; at < end;) {
        const auto *cr = static_cast<const char *>(std::memchr(at, '\r', size_t(end - at)));
        if (!cr || cr + 1 >= end)
            return -1;
        if (cr[1] == '\n')
            return cr - begin;
        at = cr + 1;
    }
    return -1;
}

} // namespace

IMAPResponseReader::IMAPResponseReader(qsizetype maxLine, qint64 maxLiteral) : m_maxLine(maxLine), m_maxLiteral(maxLiteral)
{
}

void IMAPResponseReader::append(QByteArrayView bytes)
{
    compact();
    m_buffer.append(bytes);
}

IMAPResponseReader::Status IMAPResponseReader::next(QByteArray &response)
{
    for (;;) {
        const qsizetype available = m_buffer.size() - m_next;
        if (m_literalLeft >= 0) {
            const qsizetype take = qsizetype(std::min<qint64>(m_literalLeft, available));
            m_next += take;
            m_literalLeft -= take;
            if (m_literalLeft > 0)
                return Status::needMore;
            m_literalLeft = -1;
            continue;
        }

        // A CR LF may straddle the previous end, so the search resumes one byte early.
        const qsizetype lineEnd = lineBreak(m_buffer, m_next + std::max<qsizetype>(0, m_scanned - 1));
        if (lineEnd < 0) {
            m_scanned = available;
            return available > m_maxLine + 1 ? Status::tooLarge : Status::needMore;
        }
        const QByteArrayView line = QByteArrayView(m_buffer).sliced(m_next, lineEnd - m_next);
        if (line.size() > m_maxLine)
            return Status::tooLarge;
        m_next = lineEnd + 2;
        m_scanned = 0;
        if (const auto length = IMAP::literalLength(line)) {
            if (*length > m_maxLiteral)
                return Status::tooLarge;
            m_literalLeft = *length;
            if (m_buffer.capacity() < m_next + *length)
                m_buffer.reserve(m_next + qsizetype(*length));
            continue;
        }
        response = QByteArrayView(m_buffer).sliced(m_start, lineEnd - m_start).toByteArray();
        m_start = m_next;
        return Status::response;
    }
}

void IMAPResponseReader::compact()
{
    if (m_start == m_buffer.size()) {
        m_buffer.resize(0);
        m_next = m_start = 0;
    } else if (m_start > 65536 && m_start > m_buffer.size() / 2) {
        m_buffer.remove(0, m_start);
        m_next -= m_start;
        m_start = 0;
    }
}
