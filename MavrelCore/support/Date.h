#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <compare>
#include <optional>

// A point in time as seconds since 1 January 2001 00:00:00 UTC, held as a double so that the
// stored JSON form round-trips exactly (QDateTime keeps only milliseconds).
struct Date {
    double secondsSince2001 = 0;

    static constexpr double unixOffset = 978307200.0; // seconds from 1970 to 2001

    static Date now();
    static Date fromSecondsSince1970(double seconds) { return Date{seconds - unixOffset}; }
    static Date fromMillisecondsSince1970(double milliseconds) { return fromSecondsSince1970(milliseconds / 1000.0); }
    static Date fromDateTime(const QDateTime &dateTime);

    double secondsSince1970() const { return secondsSince2001 + unixOffset; }
    double millisecondsSince1970() const { return secondsSince1970() * 1000.0; }
    QDateTime toDateTime() const;

    Date addingSeconds(double seconds) const { return Date{secondsSince2001 + seconds}; }
    double secondsSince(Date other) const { return secondsSince2001 - other.secondsSince2001; }

    QJsonValue toJson() const { return QJsonValue(secondsSince2001); }
    static std::optional<Date> fromJson(const QJsonValue &value);

    auto operator<=>(const Date &) const = default;
};

size_t qHash(Date date, size_t seed = 0) noexcept;
