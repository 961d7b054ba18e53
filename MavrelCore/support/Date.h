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

    // The earliest date (1 January of the year 1, on the calendar the stored dates were first
    // written with): what a mail without a readable date gets, so it sorts last wherever it
    // comes from.
    static const Date distantPast;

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

inline constexpr Date Date::distantPast{-63114076800.0};

size_t qHash(Date date, size_t seed = 0) noexcept;
