#include "protocols/IMAPResponseReader.h"

#include "protocols/IMAPValue.h"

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
        const qsizetype available = m_buffer.size() - m_start;
        if (m_literalLeft >= 0) {
            const qsizetype take = qsizetype(std::min<qint64>(m_literalLeft, available));
            m_partial.append(QByteArrayView(m_buffer).sliced(m_start, take));
            m_start += take;
            m_literalLeft -= take;
            if (m_literalLeft > 0)
                return Status::needMore;
            m_literalLeft = -1;
            continue;
        }

        // A CR LF may straddle the previous end, so the search resumes one byte early.
        const qsizetype from = m_start + std::max<qsizetype>(0, m_scanned - 1);
        const qsizetype lineEnd = m_buffer.indexOf("\r\n", from);
        if (lineEnd < 0) {
            m_scanned = available;
            return available > m_maxLine + 1 ? Status::tooLarge : Status::needMore;
        }
        const QByteArrayView line = QByteArrayView(m_buffer).sliced(m_start, lineEnd - m_start);
        if (line.size() > m_maxLine)
            return Status::tooLarge;
        m_partial.append(line);
        m_start = lineEnd + 2;
        m_scanned = 0;
        if (const auto length = IMAP::literalLength(line)) {
            if (*length > m_maxLiteral)
                return Status::tooLarge;
            m_partial.append("\r\n");
            m_literalLeft = *length;
            if (m_partial.capacity() < m_partial.size() + *length)
                m_partial.reserve(m_partial.size() + qsizetype(*length));
            continue;
        }
        response = std::move(m_partial);
        m_partial = QByteArray();
        return Status::response;
    }
}

void IMAPResponseReader::compact()
{
    if (m_start == m_buffer.size()) {
        m_buffer.resize(0);
        m_start = 0;
    } else if (m_start > 65536 && m_start > m_buffer.size() / 2) {
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
}
