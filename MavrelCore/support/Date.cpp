#include "support/Date.h"

#include <QHashFunctions>
#include <QTimeZone>
#include <cmath>

Date Date::now()
{
    return fromMillisecondsSince1970(double(QDateTime::currentMSecsSinceEpoch()));
}

Date Date::fromDateTime(const QDateTime &dateTime)
{
    return fromMillisecondsSince1970(double(dateTime.toMSecsSinceEpoch()));
}

QDateTime Date::toDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(millisecondsSince1970())), QTimeZone::utc());
}

std::optional<Date> Date::fromJson(const QJsonValue &value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return Date{value.toDouble()};
}

size_t qHash(Date date, size_t seed) noexcept
{
    return qHash(date.secondsSince2001, seed);
}
