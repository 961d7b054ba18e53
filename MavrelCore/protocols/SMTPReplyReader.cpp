#include "protocols/SMTPReplyReader.h"

#include "support/Decimal.h"
#include "support/Utf8.h"

#include <algorithm>
#include <optional>

namespace {

// Enough of an over-long line to show its start.
constexpr qsizetype shownBytes = 4 * 60;

} // namespace

SMTPReplyReader::SMTPReplyReader(qsizetype maximumLineBytes, int maximumLines)
    : m_maximumLineBytes(maximumLineBytes), m_maximumLines(maximumLines)
{
}

void SMTPReplyReader::append(QByteArrayView bytes)
{
    m_buffer.append(bytes);
}

SMTPReplyReader::Status SMTPReplyReader::refuse(QString text)
{
    m_refused = std::move(text);
    m_malformed = true;
    return Status::malformed;
}

SMTPReplyReader::Status SMTPReplyReader::next(Reply &reply)
{
    if (m_malformed)
        return Status::malformed;
    while (true) {
        const qsizetype end = m_buffer.indexOf("\r\n");
        // Without its end, a final CR may be the start of CR LF: it does not count towards the
        // line, so the bound holds however the bytes arrive.
        const qsizetype length = end >= 0 ? end : m_buffer.size() - (m_buffer.endsWith('\r') ? 1 : 0);
        if (length > m_maximumLineBytes)
            return refuse(Utf8::decodeLossy(QByteArrayView(m_buffer).first(std::min(length, shownBytes))));
        if (end < 0)
            return Status::needMore;
        const QString line = Utf8::decodeLossy(QByteArrayView(m_buffer).first(end));
        m_buffer.remove(0, end + 2);
        if (m_texts.isEmpty())
            m_firstLine = line;
        const auto code = line.size() >= 3 ? Decimal::parse<int>(QStringView(line).first(3)) : std::nullopt;
        if (!code || !line[0].isDigit())
            return refuse(line);
        m_texts.append(line.size() > 4 ? line.sliced(4) : QString());
        if (line.size() == 3 || line[3] == u' ') {
            reply = Reply{*code, m_texts.join(u' ')};
            m_texts.clear();
            return Status::reply;
        }
        if (m_texts.size() >= m_maximumLines)
            return refuse(m_firstLine);
    }
}
