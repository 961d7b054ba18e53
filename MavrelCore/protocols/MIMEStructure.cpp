/*
 * Turns raw message bytes into header pairs and a flat list of leaf parts. headerBounds finds the
 * empty line that separates headers from body, parseHeaderBlock reads the lines before it, and
 * splitMultipart cuts a multipart body at its delimiter lines. appendLeafParts and appendBodyParts
 * call each other to walk nested multiparts depth first, which keeps the leaves in document order;
 * the depth they pass along ends the recursion. Malformed input yields fewer headers or an unsplit
 * part, not an error.
 */
#include "protocols/MIME.h"
#include "protocols/MIMECoding.h"
#include "protocols/MIMEMessage.h"
#include "support/Utf8.h"

#include <cstring>

namespace MIME {
namespace {

using Part = MIMEMessage::Part;

bool isLineBreakAt(QByteArrayView data, qsizetype pos)
{
    return pos < data.size() && (data[pos] == '\n' || (data[pos] == '\r' && pos + 1 < data.size() && data[pos + 1] == '\n'));
}

struct HeaderBounds {
    qsizetype blockEnd;
    qsizetype bodyStart;
};

HeaderBounds headerBounds(QByteArrayView data)
{
    // A body part without header lines begins with the empty line itself.
    const qsizetype leadingBreak = data.startsWith('\n') ? 1 : data.startsWith("\r\n") ? 2 : 0;
    // One leading break means there are no headers and the body follows at once. With two, the
    // loop below finds the empty line and skips both.
    if (leadingBreak > 0 && !isLineBreakAt(data, leadingBreak))
        return {0, leadingBreak};
    // Accepts LF, CR LF and mixtures of the two. For "A: 1\r\n\r\nHi" the LF at 5 ends the block
    // and the body starts at 8; the CR at 4 stays in the block, where parseHeaderBlock treats it
    // as a line break.
    for (qsizetype lf = data.indexOf('\n'); lf >= 0; lf = data.indexOf('\n', lf + 1)) {
        if (lf + 1 < data.size() && data[lf + 1] == '\n')
            return {lf, lf + 2};
        if (lf + 2 < data.size() && data[lf + 1] == '\r' && data[lf + 2] == '\n')
            return {lf, lf + 3};
    }
    // Without an empty line everything is header and the body is empty.
    return {data.size(), data.size()};
}

bool isHeaderLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

void appendHeaderLine(MIMEHeaders &headers, QStringView line)
{
    // A line that begins with a blank continues the previous value and is joined to it by a single
    // space. The line must not be empty, since front() is read unchecked; parseHeaderBlock ensures
    // that.
    if (isBlank(line.front()) && !headers.isEmpty()) {
        QString &value = headers.last().second;
        value += u' ';
        value += trimmedBlanks(line);
        return;
    }
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return;
    headers.append({line.first(colon).trimmed().toString(), line.sliced(colon + 1).trimmed().toString()});
}

MIMEHeaders parseHeaderBlock(QByteArrayView block)
{
    MIMEHeaders headers;
    const QString text = Utf8::decodeLossy(block);
    QStringView rest(text);
    while (!rest.isEmpty()) {
        qsizetype end = 0;
        while (end < rest.size() && !isHeaderLineBreak(rest[end].unicode()))
            ++end;
        if (end > 0)
            appendHeaderLine(headers, rest.first(end));
        rest = rest.sliced(end);
        // CR LF is skipped as one break. Empty lines are ignored anyway, because end is then 0.
        if (rest.startsWith(u"\r\n"))
            rest = rest.sliced(2);
        else if (!rest.isEmpty())
            rest = rest.sliced(1);
    }
    return headers;
}

// Takes the block's bytes so that the body can keep them without a copy.
std::pair<MIMEHeaders, QByteArray> splitOwnedHeaders(QByteArray data)
{
    // The headers have to be read before remove() shifts the bytes that the view points at.
    const HeaderBounds bounds = headerBounds(data);
    MIMEHeaders headers = parseHeaderBlock(QByteArrayView(data).first(bounds.blockEnd));
    data.remove(0, bounds.bodyStart);
    return {std::move(headers), std::move(data)};
}

std::optional<QString> multipartBoundary(const MIMEHeaders &headers)
{
    // A temporary part lends its contentType() and parameter() to a bare header list. A multipart
    // without a boundary parameter gives no value and so stays a leaf.
    const Part container{headers, {}, {}};
    if (!container.contentType().startsWith(u"multipart/"))
        return std::nullopt;
    return container.parameter(QStringLiteral("boundary"), QStringLiteral("Content-Type"));
}

void appendLeafParts(MIMEHeaders headers, QByteArray body, int depth, QList<Part> &parts);

void appendBodyParts(QList<QByteArray> blocks, int depth, QList<Part> &parts)
{
    for (QByteArray &block : blocks) {
        auto [headers, body] = splitOwnedHeaders(std::move(block));
        appendLeafParts(std::move(headers), std::move(body), depth, parts);
    }
}

void appendLeafParts(MIMEHeaders headers, QByteArray body, int depth, QList<Part> &parts)
{
    // Past the depth limit the boundary is not even looked up, so the container is appended whole,
    // with its body unsplit.
    const auto boundary = depth <= maximumMultipartDepth ? multipartBoundary(headers) : std::nullopt;
    if (!boundary) {
        parts.append(Part{std::move(headers), std::move(body), {}});
        return;
    }
    QList<QByteArray> blocks = splitMultipart(body, *boundary);
    body = QByteArray(); // its bytes live on in the blocks
    appendBodyParts(std::move(blocks), depth + 1, parts);
}

// The lines of `range` with one trailing CR dropped from each and LF line ends. The part after the
// last LF counts as a line only when `withLastLine` is set.
QByteArray joinedLines(QByteArrayView range, bool withLastLine)
{
    // Each line is written with at most the bytes it was read from, except that a last line
    // without LF gains one; hence the extra byte.
    QByteArray bytes(range.size() + 1, Qt::Uninitialized);
    char *write = bytes.data();
    const char *read = range.data();
    const char *const end = read + range.size();
    while (true) {
        const auto *lf = read < end ? static_cast<const char *>(std::memchr(read, '\n', size_t(end - read))) : nullptr;
        if (!lf && !withLastLine)
            break;
        const char *lineEnd = lf ? lf : end;
        // The check against read keeps an empty line from looking at the byte before it, which may
        // lie outside the range.
        const qsizetype length = (lineEnd - read) - (lineEnd > read && lineEnd[-1] == '\r' ? 1 : 0);
        if (length > 0)
            std::memcpy(write, read, size_t(length));
        write += length;
        *write++ = '\n';
        if (!lf)
            break;
        read = lf + 1;
    }
    bytes.truncate(write - bytes.constData());
    return bytes;
}

} // namespace

std::pair<MIMEHeaders, QByteArray> splitHeaders(const QByteArray &data)
{
    return splitOwnedHeaders(data);
}

QList<MIMEMessage::Part> leafParts(const MIMEHeaders &headers, const QByteArray &body)
{
    QList<Part> parts;
    appendLeafParts(headers, body, 1, parts);
    return parts;
}

QList<QByteArray> splitMultipart(QByteArrayView body, const QString &boundary)
{
    const QByteArray delimiter = "--" + boundary.toUtf8();
    QList<QByteArray> blocks;
    struct OpenPart {
        qsizetype start;
        bool hasLines; // false when the delimiter was the very last line
    };
    std::optional<OpenPart> open;
    qsizetype lineStart = 0;
    while (true) {
        // Text before the first delimiter is skipped because no part is open yet. When the body
        // ends with LF, one last empty line is examined before the loop stops.
        const qsizetype lf = body.indexOf('\n', lineStart);
        const qsizetype lineEnd = lf < 0 ? body.size() : lf;
        const QByteArrayView line = body.sliced(lineStart, lineEnd - lineStart);
        if (line.startsWith(delimiter)) {
            if (open) {
                QByteArray block = joinedLines(body.sliced(open->start, lineStart - open->start), false);
                // The line break before a delimiter belongs to the delimiter, not to the part:
                // "--b\r\n\r\nHi\r\n--b--" gives the block "\nHi", which headerBounds then splits
                // into no headers and the body "Hi".
                if (block.endsWith('\n'))
                    block.chop(1);
                if (block.endsWith('\r'))
                    block.chop(1);
                blocks.append(std::move(block));
            }
            // The closing delimiter ends the scan, so whatever follows it is ignored.
            if (line.sliced(delimiter.size()).startsWith("--"))
                return blocks;
            open = OpenPart{lf < 0 ? body.size() : lf + 1, lf >= 0};
        }
        if (lf < 0)
            break;
        lineStart = lf + 1;
    }
    // The closing delimiter is missing, so the rest of the body still becomes a part. Its last
    // line keeps an LF: "--b\nHi" gives "Hi\n".
    if (open)
        blocks.append(open->hasLines ? joinedLines(body.sliced(open->start), true) : QByteArray());
    return blocks;
}

std::optional<QString> header(const QString &name, const MIMEHeaders &headers)
{
    // Where a name occurs more than once, the first line in message order wins.
    for (const auto &[headerName, value] : headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

} // namespace MIME

// The message itself is level 1, so its body parts start at depth 2, just as they do when
// leafParts begins at 1 and appendLeafParts adds one.
MIMEMessage::MIMEMessage(const QByteArray &data)
{
    const MIME::HeaderBounds bounds = MIME::headerBounds(data);
    headers = MIME::parseHeaderBlock(QByteArrayView(data).first(bounds.blockEnd));
    // A top-level multipart is split straight from the input, so its bytes are copied only once.
    if (const auto boundary = MIME::multipartBoundary(headers))
        MIME::appendBodyParts(MIME::splitMultipart(QByteArrayView(data).sliced(bounds.bodyStart), *boundary), 2, parts);
    else
        parts.append(Part{headers, data.sliced(bounds.bodyStart), {}});
}
