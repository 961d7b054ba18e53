#pragma once

#include "support/Date.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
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

// Builds the compact text of one object straight from its members' compact texts, so parts
// encoded elsewhere (on other threads) need not be rebuilt as QJsonValues. Members come out
// sorted by key like QJsonObject's, so the text equals compact() of the same object.
class TextWriter {
public:
    template<typename T>
    TextWriter &set(const QString &key, const T &value)
    {
        return setText(key, compact(write(value)));
    }

    template<typename T>
    TextWriter &set(const QString &key, const std::optional<T> &value)
    {
        return value ? set(key, *value) : *this;
    }

    template<typename T>
    TextWriter &setList(const QString &key, const QList<T> &values)
    {
        return setText(key, compact(writeList(values)));
    }

    // `text` must be the compact JSON of one value.
    TextWriter &setText(const QString &key, QByteArray text);

    QByteArray text() const;

private:
    QMap<QString, QByteArray> m_members;
};

std::optional<QJsonValue> parse(const QByteArray &data);
// The same result as parse() for a large object: its members, and the members of its members
// that are objects, are parsed side by side on the global thread pool. Anything but an object
// is parsed as one piece.
std::optional<QJsonValue> parseSpread(const QByteArray &data);

} // namespace Json
