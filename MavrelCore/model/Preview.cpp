#include "model/Preview.h"

#include "protocols/MIME.h"
#include "support/Text.h"
#include "support/Utf8.h"

#include <QRegularExpression>

namespace Preview {

namespace {

struct Reference {
    QLatin1StringView name;
    QLatin1StringView replacement;
};

constexpr Reference references[] = {
    {QLatin1StringView("&nbsp;"), QLatin1StringView(" ")},
    {QLatin1StringView("&amp;"), QLatin1StringView("&")},
    {QLatin1StringView("&lt;"), QLatin1StringView("<")},
    {QLatin1StringView("&gt;"), QLatin1StringView(">")},
    {QLatin1StringView("&quot;"), QLatin1StringView("\"")},
    {QLatin1StringView("&#39;"), QLatin1StringView("'")},
    {QLatin1StringView("&zwnj;"), QLatin1StringView("")},
    {QLatin1StringView("&#8203;"), QLatin1StringView("")},
};

// One pass from left to right, so that a decoded "&" never starts another reference.
QString decodeReferences(const QString &text)
{
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype amp = text.indexOf(QLatin1Char('&'), i);
        if (amp < 0) {
            result += QStringView(text).sliced(i);
            break;
        }
        result += QStringView(text).sliced(i, amp - i);
        const QStringView rest = QStringView(text).sliced(amp);
        const auto found = std::find_if(std::begin(references), std::end(references),
            [&](const Reference &reference) { return rest.startsWith(reference.name, Qt::CaseInsensitive); });
        if (found == std::end(references)) {
            result += QLatin1Char('&');
            i = amp + 1;
        } else {
            result += found->replacement;
            i = amp + found->name.size();
        }
    }
    return result;
}

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case 0x0B:
    case 0x0C:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

bool isInvisible(QChar c)
{
    switch (c.unicode()) {
    case 0x200B:
    case 0x200C:
    case 0x200D:
    case 0x034F:
    case 0x00AD:
    case 0xFEFF:
        return true;
    default:
        return false;
    }
}

// Builds the joined, collapsed text one character at a time. It stops as soon as the first
// maxLength grapheme clusters are settled, so a preview of a long mail costs little.
class Collapser {
public:
    // False once the preview is complete.
    bool appendLine(QStringView line)
    {
        m_pendingSpace = true; // the space that joins lines
        for (const QChar c : line) {
            if (isInvisible(c))
                continue;
            if (c.isSpace()) {
                m_pendingSpace = true;
                continue;
            }
            if (m_pendingSpace && !m_text.isEmpty())
                m_text += QLatin1Char(' ');
            m_pendingSpace = false;
            m_text += c;
            // Never settle between the halves of a surrogate pair.
            if (m_text.size() >= m_checkAt && !c.isHighSurrogate() && settle())
                return false;
        }
        return true;
    }

    QString result() const { return Text::graphemePrefix(m_text, maxLength); }

private:
    // A grapheme boundary depends only on the characters before it and the one after it, so a
    // prefix that ends before the last character collected so far is final.
    bool settle()
    {
        const QString prefix = Text::graphemePrefix(m_text, maxLength);
        if (prefix.size() < m_text.size()) {
            m_text = prefix;
            return true;
        }
        m_checkAt *= 2;
        return false;
    }

    QString m_text;
    bool m_pendingSpace = false;
    qsizetype m_checkAt = 4 * maxLength;
};

// Only the complete 4-character groups decode; the rest of a cut group is dropped.
QByteArray base64Prefix(const QByteArray &bytes)
{
    QString groups;
    for (const QChar c : MIME::lossyText(bytes)) {
        if (!c.isSpace())
            groups += c;
    }
    groups.truncate(groups.size() - groups.size() % 4);
    const auto decoded = QByteArray::fromBase64Encoding(groups.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

QByteArray transferDecoded(const QByteArray &bytes, const QString &encoding)
{
    if (encoding == QLatin1String("base64"))
        return base64Prefix(bytes);
    if (encoding == QLatin1String("quoted-printable"))
        return MIME::quotedPrintableDecoded(bytes);
    return bytes;
}

QString charsetDecoded(const QByteArray &bytes, const std::optional<QString> &charset)
{
    if (charset.value_or(QStringLiteral("utf-8")).toLower() == QLatin1String("utf-8")) {
        // A character cut off at the end of the fetch disappears instead of showing as U+FFFD.
        for (qsizetype dropped = 0; dropped <= std::min<qsizetype>(3, bytes.size()); ++dropped) {
            const QByteArrayView kept = QByteArrayView(bytes).chopped(dropped);
            if (Utf8::isValid(kept))
                return QString::fromUtf8(kept);
        }
    }
    return MIME::text(bytes, charset);
}

} // namespace

QString strippingTags(const QString &html)
{
    static const QRegularExpression elements[] = {
        QRegularExpression(QStringLiteral("<style[^>]*>[\\s\\S]*?</style>"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("<script[^>]*>[\\s\\S]*?</script>"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("<head[^>]*>[\\s\\S]*?</head>"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("<title[^>]*>[\\s\\S]*?</title>"), QRegularExpression::CaseInsensitiveOption),
    };
    static const QRegularExpression tag(QStringLiteral("<[^>]*>?"));
    QString text = html;
    for (const QRegularExpression &element : elements)
        text.replace(element, QStringLiteral(" "));
    text.replace(tag, QStringLiteral(" "));
    return decodeReferences(text);
}

QString clean(const QString &text)
{
    Collapser collapser;
    const QStringView all(text);
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = start;
        while (end < all.size() && !isLineBreak(all[end]))
            ++end;
        const QStringView line = all.sliced(start, end - start);
        start = end + 1;
        const QStringView trimmed = Text::trimmedSpaces(line);
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('>')))
            continue;
        if (!collapser.appendLine(trimmed))
            break;
    }
    return collapser.result();
}

QString text(const QByteArray &bytes, const IMAP::TextPart &part)
{
    const QString decoded = charsetDecoded(transferDecoded(bytes, part.encoding), part.charset);
    return clean(part.html ? strippingTags(decoded) : decoded);
}

} // namespace Preview
