#include "support/Json.h"

#include <QtConcurrent/QtConcurrentMap>
#include <cmath>

namespace {

bool isWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

qsizetype skipWhitespace(QByteArrayView text, qsizetype i)
{
    while (i < text.size() && isWhitespace(text[i]))
        ++i;
    return i;
}

// One past the closing quote of the string opening at i; -1 when the text ends first.
qsizetype stringEnd(QByteArrayView text, qsizetype i)
{
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return -1;
}

// One past the value starting at i: a string, a bracketed value with everything in it, or a
// scalar up to the next delimiter; -1 when the text ends first. Nothing inside is checked here:
// every piece found goes through the real parser, which refuses a piece that is no value.
qsizetype valueEnd(QByteArrayView text, qsizetype i)
{
    if (i >= text.size())
        return -1;
    if (text[i] == '"')
        return stringEnd(text, i);
    if (text[i] != '{' && text[i] != '[') {
        while (i < text.size() && !isWhitespace(text[i]) && text[i] != ',' && text[i] != '}' && text[i] != ']')
            ++i;
        return i;
    }
    qsizetype depth = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            i = stringEnd(text, i);
            if (i < 0)
                return -1;
            --i;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return i + 1;
        }
    }
    return -1;
}

struct Member {
    QByteArrayView key; // the quoted text
    QByteArrayView value;
};

// The members of the object that makes up the whole text (whitespace aside); none when the
// text is not shaped like one.
std::optional<QList<Member>> splitObject(QByteArrayView text)
{
    qsizetype i = skipWhitespace(text, 0);
    if (i >= text.size() || text[i] != '{')
        return std::nullopt;
    QList<Member> members;
    i = skipWhitespace(text, i + 1);
    if (i < text.size() && text[i] == '}')
        return skipWhitespace(text, i + 1) == text.size() ? std::optional(members) : std::nullopt;
    while (true) {
        if (i >= text.size() || text[i] != '"')
            return std::nullopt;
        const qsizetype keyEnd = stringEnd(text, i);
        if (keyEnd < 0)
            return std::nullopt;
        const QByteArrayView key = text.sliced(i, keyEnd - i);
        i = skipWhitespace(text, keyEnd);
        if (i >= text.size() || text[i] != ':')
            return std::nullopt;
        i = skipWhitespace(text, i + 1);
        const qsizetype end = valueEnd(text, i);
        if (end < 0)
            return std::nullopt;
        members.append({key, text.sliced(i, end - i)});
        i = skipWhitespace(text, end);
        if (i < text.size() && text[i] == ',') {
            i = skipWhitespace(text, i + 1);
            continue;
        }
        if (i < text.size() && text[i] == '}' && skipWhitespace(text, i + 1) == text.size())
            return members;
        return std::nullopt;
    }
}

// Any one value, scalars included: the parser takes only objects and arrays at the top.
std::optional<QJsonValue> parsePiece(QByteArrayView text)
{
    QByteArray wrapped;
    wrapped.reserve(text.size() + 2);
    wrapped.append('[').append(text).append(']');
    const auto parsed = Json::parse(wrapped);
    const QJsonArray array = parsed ? parsed->toArray() : QJsonArray();
    if (array.size() != 1)
        return std::nullopt;
    return array.at(0); // const access: no copy of the shared array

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

TextWriter &TextWriter::setText(const QString &key, QByteArray text)
{
    m_members.insert(key, std::move(text));
    return *this;
}

QByteArray TextWriter::text() const
{
    qsizetype size = 2;
    for (auto it = m_members.begin(); it != m_members.end(); ++it)
        size += it.key().size() + it.value().size() + 4;
    QByteArray result;
    result.reserve(size);
    result += '{';
    for (auto it = m_members.begin(); it != m_members.end(); ++it) {
        if (it != m_members.begin())
            result += ',';
        result += compact(QJsonValue(it.key()));
        result += ':';
        result += it.value();
    }
    result += '}';
    return result;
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

std::optional<QJsonValue> parseSpread(const QByteArray &data)
{
    const auto members = splitObject(data);
    if (!members)
        return parse(data);
    // Every piece in one list: keys and values of the members, or of their members for an
    // object; `inner` marks where each member's own members start and end.
    QList<QByteArrayView> pieces;
    QList<std::pair<qsizetype, qsizetype>> inner;
    for (const Member &member : *members) {
        pieces.append(member.key);
        const auto innerMembers = member.value.startsWith('{') ? splitObject(member.value) : std::nullopt;
        if (!innerMembers) {
            pieces.append(member.value);
            inner.append({-1, -1});
            continue;
        }
        inner.append({pieces.size(), pieces.size() + 2 * innerMembers->size()});
        for (const Member &innerMember : *innerMembers) {
            pieces.append(innerMember.key);
            pieces.append(innerMember.value);
        }
    }
    const auto values = QtConcurrent::blockingMapped<QList<std::optional<QJsonValue>>>(pieces, &parsePiece);
    if (std::any_of(values.begin(), values.end(), [](const auto &value) { return !value; }))
        return std::nullopt;

    QJsonObject object;
    qsizetype next = 0;
    for (const auto &[begin, end] : inner) {
        const QString key = values[next++]->toString();
        if (begin < 0) {
            object.insert(key, *values[next++]);
            continue;
        }
        QJsonObject innerObject;
        for (qsizetype i = begin; i < end; i += 2)
            innerObject.insert(values[i]->toString(), *values[i + 1]);
        object.insert(key, innerObject);
        next = end;
    }
    return object;
}

} // namespace Json
