#include "support/Json.h"

#include <cmath>

namespace {

char *appendEscaped(char *out, char16_t c)
{
    static constexpr char hex[] = "0123456789abcdef";
    *out++ = '\\';
    *out++ = 'u';
    for (int shift = 12; shift >= 0; shift -= 4)
        *out++ = hex[(c >> shift) & 0xf];
    return out;
}

// Writes the character at `*i`, or the surrogate pair starting there, as UTF-8 and steps past
// it. A lone surrogate has no UTF-8 form and is written escaped, as Qt does.
char *appendNonAscii(char *out, QStringView value, qsizetype *i)
{
    const char16_t c = value[*i].unicode();
    ++*i;
    if (QChar::isHighSurrogate(c) && *i < value.size() && QChar::isLowSurrogate(value[*i].unicode())) {
        const char32_t code = QChar::surrogateToUcs4(c, value[*i].unicode());
        ++*i;
        *out++ = char(0xf0 | (code >> 18));
        *out++ = char(0x80 | ((code >> 12) & 0x3f));
        *out++ = char(0x80 | ((code >> 6) & 0x3f));
        *out++ = char(0x80 | (code & 0x3f));
    } else if (QChar::isSurrogate(c)) {
        out = appendEscaped(out, c);
    } else if (c < 0x800) {
        *out++ = char(0xc0 | (c >> 6));
        *out++ = char(0x80 | (c & 0x3f));
    } else {
        *out++ = char(0xe0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3f));
        *out++ = char(0x80 | (c & 0x3f));
    }
    return out;
}

} // namespace

namespace Json {

std::optional<QString> readString(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<bool> readBool(const QJsonValue &value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<qint64> readInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong || variant.typeId() == QMetaType::Int)
        return variant.toLongLong();
    const double number = value.toDouble();
    // 2^63 itself does not fit, so the upper bound is exclusive.
    if (!std::isfinite(number) || std::trunc(number) != number || number < -9223372036854775808.0 || number >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(number);
}

std::optional<double> readNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

std::optional<QUrl> readUrl(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QUrl url(value.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QStringList> readStringList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList result;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        result.append(element.toString());
    }
    return result;
}

QByteArray compact(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A scalar: wrap it and strip the brackets, so strings get the same escaping.
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

void appendCompact(QByteArray &text, const QString &value)
{
    // Qt's escaping: the two JSON specials, the short forms of control characters, \u00XX for
    // the other control characters, and everything else as UTF-8. Written through a pointer
    // into room for the worst case (6 bytes per UTF-16 unit), then cut to size.
    // The input is read through locals: writes through a char pointer may alias anything, so
    // the string's own size and data would be loaded again for every character.
    const QStringView view(value);
    const char16_t *in = view.utf16();
    const qsizetype size = view.size();
    const qsizetype start = text.size();
    text.resize(start + 6 * size + 2);
    char *out = text.data() + start;
    *out++ = '"';
    qsizetype i = 0;
    while (i < size) {
        const char16_t c = in[i];
        if (c >= 0x80) {
            out = appendNonAscii(out, view, &i);
            continue;
        }
        ++i;
        if (c >= 0x20 && c != '"' && c != '\\') {
            *out++ = char(c);
            continue;
        }
        switch (c) {
        case '"': *out++ = '\\'; *out++ = '"'; break;
        case '\\': *out++ = '\\'; *out++ = '\\'; break;
        case '\b': *out++ = '\\'; *out++ = 'b'; break;
        case '\f': *out++ = '\\'; *out++ = 'f'; break;
        case '\n': *out++ = '\\'; *out++ = 'n'; break;
        case '\r': *out++ = '\\'; *out++ = 'r'; break;
        case '\t': *out++ = '\\'; *out++ = 't'; break;
        default: out = appendEscaped(out, c);
        }
    }
    *out++ = '"';
    text.resize(out - text.constData());
}

void appendCompact(QByteArray &text, bool value)
{
    text += value ? "true" : "false";
}

void appendCompact(QByteArray &text, qint64 value)
{
    text += QByteArray::number(value);
}

void appendCompact(QByteArray &text, double value)
{
    if (!std::isfinite(value)) {
        text += "null";
        return;
    }
    // The shortest text that reads back as exactly this double, whole numbers without an
    // exponent as long as they fit 64 bits: Qt's form.
    constexpr double twoTo64 = 18446744073709551616.0;
    const bool whole = std::trunc(value) == value && std::abs(value) < twoTo64;
    text += QByteArray::number(value, whole ? 'f' : 'g', QLocale::FloatingPointShortest);
}

void appendCompact(QByteArray &text, Date value)
{
    appendCompact(text, value.secondsSince2001);
}

void appendCompact(QByteArray &text, const QUrl &value)
{
    appendCompact(text, value.toString(QUrl::FullyEncoded));
}

void TextWriter::appendKey(const QString &key)
{
    m_text += m_text.isEmpty() ? '{' : ',';
    appendCompact(m_text, key);
    m_text += ':';
}

TextWriter &TextWriter::setText(const QString &key, const QByteArray &text)
{
    appendKey(key);
    m_text += text;
    return *this;
}

QByteArray TextWriter::text() const &
{
    return m_text.isEmpty() ? QByteArray("{}") : m_text + '}';
}

QByteArray TextWriter::text() &&
{
    if (m_text.isEmpty())
        return QByteArray("{}");
    m_text += '}';
    return std::move(m_text);
}

std::optional<QJsonValue> parse(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (document.isObject())
        return QJsonValue(document.object());
    if (document.isArray())
        return QJsonValue(document.array());
    return std::nullopt;
}

} // namespace Json
