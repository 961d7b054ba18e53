#include "protocols/MIME.h"
#include "protocols/MIMECoding.h"
#include "support/Utf8.h"

namespace MIME {
namespace {

QStringView withoutSurroundingQuotes(QStringView text)
{
    if (text.size() > 1 && text.startsWith(u'"') && text.endsWith(u'"'))
        return text.sliced(1, text.size() - 2);
    return text;
}

bool isOnlySpace(QStringView text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

// One RFC 2047 encoded word, as "=\?([^?]+)\?([bBqQ])\?([^?]*)\?=" finds it.
struct EncodedWord {
    qsizetype start = 0;
    qsizetype end = 0; // just after the closing "?="
    QStringView charset;
    QChar encoding;
    QStringView encodedText;
};

std::optional<EncodedWord> findEncodedWord(QStringView text, qsizetype from)
{
    for (qsizetype start = text.indexOf(u"=?", from); start >= 0; start = text.indexOf(u"=?", start + 1)) {
        const qsizetype charsetEnd = text.indexOf(u'?', start + 2);
        if (charsetEnd <= start + 2 || charsetEnd + 2 >= text.size())
            continue;
        const QChar encoding = text[charsetEnd + 1];
        if (!QStringView(u"bBqQ").contains(encoding) || text[charsetEnd + 2] != u'?')
            continue;
        const qsizetype textEnd = text.indexOf(u'?', charsetEnd + 3);
        if (textEnd < 0 || textEnd + 1 >= text.size() || text[textEnd + 1] != u'=')
            continue;
        return EncodedWord{start, textEnd + 2, text.sliced(start + 2, charsetEnd - start - 2), encoding,
                           text.sliced(charsetEnd + 3, textEnd - charsetEnd - 3)};
    }
    return std::nullopt;
}

// The charset of an encoded word without an RFC 2231 language suffix ("utf-8*nl").
std::optional<QString> wordCharset(QStringView charset)
{
    for (const QStringView piece : charset.tokenize(u'*', Qt::SkipEmptyParts))
        return piece.toString();
    return std::nullopt;
}

QByteArray wordBytes(const EncodedWord &word)
{
    if (word.encoding == u'b' || word.encoding == u'B') {
        QByteArray encoded = word.encodedText.toUtf8();
        const QByteArray padded = encoded + QByteArray((4 - encoded.size() % 4) % 4, '=');
        return strictBase64(padded, Base64Spaces::Refuse).value_or(encoded);
    }
    QString text = word.encodedText.toString();
    text.replace(u'_', u' ');
    return quotedPrintableDecoded(text.toUtf8());
}

// "%41" escapes as UTF-8; no result for a malformed escape or bytes that are not UTF-8.
std::optional<QString> percentDecoded(QStringView text)
{
    const QByteArray encoded = text.toUtf8();
    QByteArray bytes;
    bytes.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            bytes += encoded[i];
            continue;
        }
        const int high = i + 2 < encoded.size() ? hexValue(encoded[i + 1]) : -1;
        const int low = i + 2 < encoded.size() ? hexValue(encoded[i + 2]) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += char(high << 4 | low);
        i += 2;
    }
    if (!Utf8::isValid(bytes))
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

// A parameter piece "key=value" cut at its first "=", ignoring "=" at its very start.
std::optional<std::pair<QStringView, QStringView>> keyAndValue(QStringView piece)
{
    qsizetype start = 0;
    while (start < piece.size() && piece[start] == u'=')
        ++start;
    const qsizetype equals = piece.indexOf(u'=', start);
    if (equals < 0 || equals + 1 >= piece.size())
        return std::nullopt;
    return std::pair{trimmedBlanks(piece.sliced(start, equals - start)), trimmedBlanks(piece.sliced(equals + 1))};
}

} // namespace

QString decodeWords(const QString &header)
{
    if (!header.contains(u"=?"))
        return header;
    QString output;
    qsizetype rest = 0;
    bool decodedBefore = false;
    while (const auto word = findEncodedWord(header, rest)) {
        const QStringView between = QStringView(header).sliced(rest, word->start - rest);
        if (!(decodedBefore && isOnlySpace(between)))
            output += between;
        output += text(wordBytes(*word), wordCharset(word->charset));
        decodedBefore = true;
        rest = word->end;
    }
    output += QStringView(header).sliced(rest);
    return output;
}

std::optional<QString> parameter(const QString &name, const QString &headerValue)
{
    const QString extendedName = name + u'*';
    bool first = true;
    for (const QStringView piece : QStringView(headerValue).tokenize(u';', Qt::SkipEmptyParts)) {
        if (first) {
            first = false;
            continue;
        }
        const auto pair = keyAndValue(piece);
        if (!pair)
            continue;
        const QString key = pair->first.toString().toLower();
        const QStringView value = withoutSurroundingQuotes(pair->second);
        if (key == name)
            return value.toString();
        if (key == extendedName) {
            const qsizetype quotes = value.indexOf(u"''");
            if (quotes < 0)
                continue;
            return percentDecoded(value.sliced(quotes + 2)).value_or(value.toString());
        }
    }
    return std::nullopt;
}

QList<Address> parseAddresses(const QString &headerValue)
{
    QList<Address> addresses;
    QString item;
    bool inQuotes = false;
    int angleDepth = 0;
    const auto finishItem = [&] {
        if (auto address = parseAddress(item))
            addresses.append(std::move(*address));
        item.clear();
    };
    for (const QChar c : headerValue) {
        if (c == u'"') {
            inQuotes = !inQuotes;
        } else if (!inQuotes && c == u'<') {
            ++angleDepth;
        } else if (!inQuotes && c == u'>') {
            --angleDepth;
        } else if (!inQuotes && angleDepth == 0 && c == u',') {
            finishItem();
            continue;
        }
        item += c;
    }
    finishItem();
    return addresses;
}

std::optional<Address> parseAddress(const QString &text)
{
    const QStringView trimmed = trimmedBlanks(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    const qsizetype open = trimmed.lastIndexOf(u'<');
    const qsizetype close = trimmed.lastIndexOf(u'>');
    if (open >= 0 && close > open) {
        const QStringView name = withoutSurroundingQuotes(trimmedBlanks(trimmed.first(open)));
        return Address{decodeWords(name.toString()), trimmed.sliced(open + 1, close - open - 1).toString()};
    }
    return Address{QString(), trimmed.toString()};
}

} // namespace MIME
