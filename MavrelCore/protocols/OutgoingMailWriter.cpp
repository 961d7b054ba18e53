/*
 * Turns addresses, subjects, dates and body data into the ASCII forms that mail headers and bodies
 * need. Header text goes through encodedHeaderWord, which leaves plain ASCII alone and otherwise
 * packs whole characters into base64 words; formatAddress and addressHeader build on it and fold
 * long lists. Bodies are written as quoted-printable or as base64 in lines of limited length.
 * base64LinesSize and appendBase64Lines share one layout rule and must be changed together.
 */
#include "protocols/OutgoingMailWriter.h"
#include "model/Address.h"

#include <QTextBoundaryFinder>

#include <array>

namespace OutgoingMailWriter {
namespace {

// 45 bytes become 60 base64 characters, and with the 12 of "=?utf-8?B?" and "?=" a word has 72,
// below the limit of 75 for an encoded word. As 45 is a multiple of 3, a full word needs no
// padding.
constexpr qsizetype maximumWordBytes = 45;
constexpr qsizetype maximumLineOctets = 998;
// Leaves room for the "=" of a soft break, which brings a full line to 76 characters.
constexpr int maximumQuotedLine = 75;
constexpr qsizetype base64GroupsPerLine = 19; // 76 characters
constexpr char hexDigits[] = "0123456789ABCDEF";

bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isPlainAsciiLine(const QString &text)
{
    for (const QChar c : text) {
        // Line breaks count as not plain, so text that contains one gets encoded instead of ending
        // its header line early.
        if (c.unicode() >= 0x80 || isLineBreak(c.unicode()))
            return false;
    }
    return true;
}

// The grapheme clusters of `text`; one longer than a whole word is cut between its code points,
// so that no encoded word (and no header line) can grow without bound.
QStringList wordPieces(const QString &text)
{
    QStringList pieces;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // The finder returns -1 after the last boundary, which ends the loop.
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        const QString cluster = text.sliced(start, end - start);
        start = end;
        if (cluster.toUtf8().size() <= maximumWordBytes) {
            pieces.append(cluster);
            continue;
        }
        for (qsizetype i = 0; i < cluster.size();) {
            // A surrogate pair is one code point and must stay together, as half of it has no
            // valid UTF-8 form.
            const qsizetype length = cluster[i].isHighSurrogate() && i + 1 < cluster.size() ? 2 : 1;
            pieces.append(cluster.sliced(i, length));
            i += length;
        }
    }
    return pieces;
}

QString encodedWord(const QByteArray &utf8)
{
    return QStringLiteral("=?utf-8?B?") + QString::fromLatin1(utf8.toBase64()) + QStringLiteral("?=");
}

qsizetype lastLineLength(const QByteArray &text)
{
    const qsizetype lastBreak = text.lastIndexOf("\r\n");
    return lastBreak < 0 ? text.size() : text.size() - lastBreak - 2;
}

qsizetype firstLineLength(const QByteArray &text)
{
    const qsizetype firstBreak = text.indexOf("\r\n");
    return firstBreak < 0 ? text.size() : firstBreak;
}

qsizetype longestLineLength(const QByteArray &text)
{
    qsizetype longest = 0;
    // The bound includes the size itself, so an empty line after a final break is measured too.
    // Without a further break, start moves past the size and the loop ends.
    for (qsizetype start = 0; start <= text.size();) {
        const qsizetype lineBreak = text.indexOf("\r\n", start);
        const qsizetype end = lineBreak < 0 ? text.size() : lineBreak;
        longest = std::max(longest, end - start);
        start = end + 2;
    }
    return longest;
}

void appendQuotedPrintableLine(QByteArray &out, QByteArrayView line)
{
    int counter = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const uchar byte = uchar(line[i]);
        const bool last = i + 1 == line.size();
        // A space or tab at the end of a line is escaped because mail transport may strip it. A
        // "." at the start is escaped because SMTP gives a leading dot a meaning of its own.
        const bool literal = (byte >= '!' && byte <= '~' && byte != '=' && !(byte == '.' && counter == 0))
            || ((byte == ' ' || byte == '\t') && !last);
        const int length = literal ? 1 : 3;
        // The break comes before a byte that would not fit, so an escape is never split: at 74
        // characters a literal still fits, but an escape would reach 77 and moves to the next
        // line.
        if (counter + length > maximumQuotedLine) {
            out.append("=\r\n");
            counter = 0;
        }
        // A "." that now begins a continuation line stays literal; the SMTP client doubles it.
        if (literal) {
            out.append(char(byte));
        } else {
            const char escape[] = {'=', hexDigits[byte >> 4], hexDigits[byte & 0xF]};
            out.append(escape, 3);
        }
        counter += length;
    }
}

} // namespace

QString formatAddress(const Address &address)
{
    if (address.name.isEmpty())
        return address.address;
    // Only a plain name is put in quotes, since an encoded word is not recognised inside a quoted
    // string.
    if (isPlainAsciiLine(address.name) && !address.name.contains(u'"'))
        return u'"' + address.name + QStringLiteral("\" <") + address.address + u'>';
    return encodedHeaderWord(address.name) + QStringLiteral(" <") + address.address + u'>';
}

QString encodedHeaderWord(const QString &text)
{
    if (isPlainAsciiLine(text))
        return text;
    QStringList words;
    QByteArray chunk;
    for (const QString &piece : wordPieces(text)) {
        const QByteArray bytes = piece.toUtf8();
        // Words are closed only between pieces, so each decodes by itself. Fifty "é" of 2 bytes
        // each split into 22, 22 and 6, as a 23rd would make 46 bytes.
        if (!chunk.isEmpty() && chunk.size() + bytes.size() > maximumWordBytes) {
            words.append(encodedWord(chunk));
            chunk.clear();
        }
        chunk += bytes;
    }
    words.append(encodedWord(chunk));
    // Decoders drop the white space between neighbouring encoded words, so the fold adds no space
    // to the text.
    return words.join(QStringLiteral("\r\n "));
}

QByteArray addressHeader(const QByteArray &name, const QList<Address> &addresses)
{
    QByteArrayList formatted;
    for (const Address &address : addresses)
        formatted.append(formatAddress(address).toUtf8());
    QByteArray line = name + ": " + formatted.join(", ");
    if (longestLineLength(line) <= maximumLineOctets)
        return line;
    line = name + ": ";
    for (qsizetype i = 0; i < formatted.size(); ++i) {
        if (i > 0) {
            // Encoded names may already contain folds, so only the last line so far and the first
            // line of the next address count. With 990 and 10 octets the sum is 990 + 2 + 10 =
            // 1002, and the address moves to a new line.
            const bool fold = lastLineLength(line) + 2 + firstLineLength(formatted[i]) > maximumLineOctets;
            line += fold ? ",\r\n " : ", ";
        }
        line += formatted[i];
    }
    return line;
}

QByteArray quotedPrintable(const QString &text)
{
    QString normalized = text;
    // CR LF must be replaced before the lone CR, or each pair would turn into two line breaks.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QByteArray utf8 = normalized.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + utf8.size() / 8 + 16);
    qsizetype start = 0;
    while (true) {
        // Searching the UTF-8 bytes for LF is sound because no multi-byte character contains that
        // byte.
        const qsizetype lf = utf8.indexOf('\n', start);
        appendQuotedPrintableLine(out, QByteArrayView(utf8).sliced(start, (lf < 0 ? utf8.size() : lf) - start));
        if (lf < 0)
            break;
        out.append("\r\n");
        start = lf + 1;
    }
    return out;
}

qsizetype base64LinesSize(qsizetype dataSize)
{
    // Both divisions round up. 58 bytes make 20 groups on 2 lines, so 80 characters plus one CR LF
    // give 82; the last line has no break after it.
    const qsizetype groups = (dataSize + 2) / 3;
    const qsizetype lines = (groups + base64GroupsPerLine - 1) / base64GroupsPerLine;
    return groups * 4 + (lines > 0 ? (lines - 1) * 2 : 0);
}

void appendBase64Lines(QByteArray &out, const QByteArray &data)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const qsizetype start = out.size();
    out.resize(start + base64LinesSize(data.size()));
    char *write = out.data() + start;
    const auto *in = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype whole = data.size() / 3;
    for (qsizetype group = 0; group < whole; ++group) {
        // The break goes before a group that starts a new line, not after a full line, so that
        // none trails the data.
        if (group > 0 && group % base64GroupsPerLine == 0) {
            *write++ = '\r';
            *write++ = '\n';
        }
        const quint32 bits = quint32(in[0]) << 16 | quint32(in[1]) << 8 | quint32(in[2]);
        in += 3;
        write[0] = alphabet[bits >> 18];
        write[1] = alphabet[bits >> 12 & 0x3F];
        write[2] = alphabet[bits >> 6 & 0x3F];
        write[3] = alphabet[bits & 0x3F];
        write += 4;
    }
    const qsizetype rest = data.size() - whole * 3;
    if (rest > 0) {
        // The remainder may itself start a new line: 58 bytes fill one line with 19 groups, and
        // the last byte goes on the second.
        if (whole > 0 && whole % base64GroupsPerLine == 0) {
            *write++ = '\r';
            *write++ = '\n';
        }
        // Missing bytes count as zero, and "=" replaces the characters that would carry none of
        // the data: "Ma" gives "TWE=".
        const quint32 bits = quint32(in[0]) << 16 | (rest > 1 ? quint32(in[1]) << 8 : 0);
        write[0] = alphabet[bits >> 18];
        write[1] = alphabet[bits >> 12 & 0x3F];
        write[2] = rest > 1 ? alphabet[bits >> 6 & 0x3F] : '=';
        write[3] = '=';
    }
}

QByteArray formatDate(Date date)
{
    // Mail dates use English names whatever the locale, hence the fixed tables. Qt counts weekdays
    // from Monday as 1 and months from 1, so both indexes are lowered by one.
    static constexpr std::array<const char *, 7> weekdays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static constexpr std::array<const char *, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // floor() rounds towards the past, so times before 1970 do not slip into the following second.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(date.millisecondsSince1970())), Qt::LocalTime);
    const QDate day = local.date();
    const QTime time = local.time();
    const int offsetMinutes = local.offsetFromUtc() / 60;
    // The sign is written separately, so hours and minutes are taken from the absolute value: -210
    // minutes gives "-0330".
    const int absolute = std::abs(offsetMinutes);
    return QByteArray(weekdays[day.dayOfWeek() - 1]) + ", " + QByteArray::number(day.day()) + ' ' + months[day.month() - 1]
        + ' ' + QByteArray::number(day.year()) + ' ' + QTime(time.hour(), time.minute(), time.second()).toString(u"HH:mm:ss").toLatin1()
        + ' ' + (offsetMinutes < 0 ? '-' : '+') + QByteArray::number(absolute / 60).rightJustified(2, '0')
        + QByteArray::number(absolute % 60).rightJustified(2, '0');
}

} // namespace OutgoingMailWriter
