#pragma once

#include "support/Date.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <type_traits>

// Strict JSON reading and writing of the persisted value types.
//
// Reading: every required key must be present with the right type, an optional key is read when
// present (null counts as absent), and any mismatch fails the whole value. Writing leaves absent
// optionals out instead of writing null. Value types take part by declaring
// `static std::optional<T> fromJson(const QJsonValue &)` and `QJsonValue toJson() const`.
namespace Json {

std::optional<QString> readString(const QJsonValue &value);
std::optional<bool> readBool(const QJsonValue &value);
std::optional<qint64> readInteger(const QJsonValue &value); // integral numbers only
std::optional<double> readNumber(const QJsonValue &value);
std::optional<QUrl> readUrl(const QJsonValue &value); // an absolute URL text
std::optional<QStringList> readStringList(const QJsonValue &value);

template<typename T>
std::optional<T> read(const QJsonValue &value)
{
    if constexpr (std::is_same_v<T, QString>) return readString(value);
    else if constexpr (std::is_same_v<T, bool>) return readBool(value);
    else if constexpr (std::is_same_v<T, qint64>) return readInteger(value);
    else if constexpr (std::is_same_v<T, double>) return readNumber(value);
    else if constexpr (std::is_same_v<T, QUrl>) return readUrl(value);
    else if constexpr (std::is_same_v<T, QStringList>) return readStringList(value);
    else if constexpr (std::is_same_v<T, Date>) return Date::fromJson(value);
    else return T::fromJson(value);
}

// A list whose every element reads; one bad element fails the list.
template<typename T>
std::optional<QList<T>> readList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<T> result;
    const QJsonArray array = value.toArray();
    result.reserve(array.size());
    for (const QJsonValue &element : array) {
        auto item = read<T>(element);
        if (!item)
            return std::nullopt;
        result.append(std::move(*item));
    }
    return result;
}

template<typename T>
QJsonValue write(const T &value)
{
    if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, bool> || std::is_same_v<T, qint64> || std::is_same_v<T, double>)
        return QJsonValue(value);
    else if constexpr (std::is_same_v<T, QUrl>) return QJsonValue(value.toString(QUrl::FullyEncoded));
    else if constexpr (std::is_same_v<T, QStringList>) return QJsonArray::fromStringList(value);
    else return value.toJson();
}

template<typename T>
QJsonArray writeList(const QList<T> &values)
{
    QJsonArray array;
    for (const T &value : values)
        array.append(write(value));
    return array;
}

// Reads the fields of one object; the first missing or mistyped field marks the reader failed.
class Reader {
public:
    explicit Reader(const QJsonValue &value) : m_object(value.toObject()), m_ok(value.isObject()) {}

    bool ok() const { return m_ok; }
    const QJsonObject &object() const { return m_object; }

    template<typename T>
    T required(const QString &key)
    {
        return take(read<T>(m_object.value(key)));
    }

    template<typename T>
    std::optional<T> optional(const QString &key)
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        auto result = read<T>(value);
        if (!result)
            m_ok = false;
        return result;
    }

    template<typename T>
    T withDefault(const QString &key, T fallback)
    {
        auto value = optional<T>(key);
        return value ? std::move(*value) : std::move(fallback);
    }

    template<typename T>
    QList<T> requiredList(const QString &key)
    {
        return take(readList<T>(m_object.value(key)));
    }

private:
    template<typename T>
    T take(std::optional<T> value)
    {
        if (!value) {
            m_ok = false;
            return T{};
        }
        return std::move(*value);
    }

    QJsonObject m_object;
    bool m_ok;
};

// Builds one object; optional fields are written only when present.
class Writer {
public:
    template<typename T>
    Writer &set(const QString &key, const T &value)
    {
        m_object.insert(key, write(value));
        return *this;
    }

    template<typename T>
    Writer &set(const QString &key, const std::optional<T> &value)
    {
        if (value)
            m_object.insert(key, write(*value));
        return *this;
    }

    template<typename T>
    Writer &setList(const QString &key, const QList<T> &values)
    {
        m_object.insert(key, writeList(values));
        return *this;
    }

    Writer &set(const QString &key, const char *) = delete; // say QStringLiteral, not a raw literal
    Writer &set(const QString &key, int value) { return set(key, qint64(value)); }

    QJsonObject object() const { return m_object; }

private:
    QJsonObject m_object;
};

// Compact text of a value, and a parse that fails on anything but one JSON document.
QByteArray compact(const QJsonValue &value);
std::optional<QJsonValue> parse(const QByteArray &data);

// Compact text written straight into a buffer, the same values as compact(write(value)) but
// without building QJsonValues first: for the large lists, where that costs the most. A type
// joins in with `QByteArray toJsonText() const`; other types go through toJson().
void appendCompact(QByteArray &text, const QString &value);
void appendCompact(QByteArray &text, bool value);
void appendCompact(QByteArray &text, qint64 value);
void appendCompact(QByteArray &text, double value); // not finite: null, as Qt writes it
void appendCompact(QByteArray &text, Date value);
void appendCompact(QByteArray &text, const QUrl &value);

template<typename T>
    requires std::is_class_v<T>
void appendCompact(QByteArray &text, const T &value)
{
    if constexpr (requires { value.toJsonText(); })
        text += value.toJsonText();
    else
        text += compact(value.toJson());
}

template<typename T>
void appendCompact(QByteArray &text, const QList<T> &values)
{
    text += '[';
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += ',';
        appendCompact(text, values[i]);
    }
    text += ']';
}

// Writer's calls, writing one object's compact text as they go; members come out in the order
// they are set. setText() takes a member's value already written as compact text.
class TextWriter {
public:
    TextWriter() = default;
    // Room for about this many bytes from the start, which spares the growing on the way.
    explicit TextWriter(qsizetype capacity) { m_text.reserve(capacity); }

    template<typename T>
    TextWriter &set(const QString &key, const T &value)
    {
        appendKey(key);
        appendCompact(m_text, value);
        return *this;
    }

    template<typename T>
    TextWriter &set(const QString &key, const std::optional<T> &value)
    {
        return value ? set(key, *value) : *this;
    }

    template<typename T>
    TextWriter &setList(const QString &key, const QList<T> &values)
    {
        return set(key, values);
    }

    TextWriter &set(const QString &key, const char *) = delete; // say QStringLiteral, not a raw literal
    TextWriter &set(const QString &key, int value) { return set(key, qint64(value)); }

    TextWriter &setText(const QString &key, const QByteArray &text);

    QByteArray text() const &;
    QByteArray text() &&; // the same, moving the written bytes out

private:
    void appendKey(const QString &key);

    QByteArray m_text;
};

} // namespace Json
