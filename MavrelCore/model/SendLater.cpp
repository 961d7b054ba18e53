#include "model/SendLater.h"

#include <optional>

namespace SendLater {

namespace {

QDateTime moment(qint64 secondsSince1970)
{
    return QDateTime::fromSecsSinceEpoch(secondsSince1970, QTimeZone::utc());
}

// The time of day on a day in the zone. A time that a daylight-saving jump skips moves to the
// first time after the jump; a time that occurs twice takes its first occurrence.
std::optional<QDateTime> settingTime(QDate day, QTime time, const QTimeZone &zone)
{
    const QDateTime wallClock(day, time, QTimeZone::utc());
    if (!wallClock.isValid())
        return std::nullopt;
    const qint64 local = wallClock.toSecsSinceEpoch();
    constexpr qint64 oneDay = 86400;
    const int offsetBefore = zone.offsetFromUtc(moment(local - oneDay));
    const int offsetAfter = zone.offsetFromUtc(moment(local + oneDay));
    std::optional<qint64> first;
    for (const int offset : {offsetBefore, offsetAfter}) {
        const qint64 candidate = local - offset;
        if (zone.offsetFromUtc(moment(candidate)) == offset && (!first || candidate < *first))
            first = candidate;
    }
    if (first)
        return moment(*first).toTimeZone(zone);
    const QTimeZone::OffsetData jump = zone.previousTransition(moment(local - offsetBefore + 1));
    if (!jump.atUtc.isValid())
        return std::nullopt;
    return jump.atUtc.toTimeZone(zone);
}

bool sameMinute(const QDateTime &a, const QDateTime &b)
{
    return a.date() == b.date() && a.time().hour() == b.time().hour() && a.time().minute() == b.time().minute();
}

std::optional<QDateTime> nextMondayMorning(const QDateTime &now, const QTimeZone &zone)
{
    // Eight days reach the next Monday even when this Monday's 08:00 has passed.
    for (int days = 0; days <= 8; ++days) {
        const QDate day = now.date().addDays(days);
        if (day.dayOfWeek() != Qt::Monday)
            continue;
        const auto morning = settingTime(day, QTime(8, 0), zone);
        if (morning && *morning > now)
            return morning;
    }
    return std::nullopt;
}

} // namespace

QList<Preset> presets(Date now, const QTimeZone &timeZone)
{
    const QDateTime local = now.toDateTime().toTimeZone(timeZone);
    QList<Preset> result;
    if (local.time().hour() <= 15) {
        if (const auto afternoon = settingTime(local.date(), QTime(17, 0), timeZone))
            result.append(Preset{QStringLiteral("Vandaag 17:00"), Date::fromDateTime(*afternoon)});
    }
    if (const auto tomorrow = settingTime(local.date().addDays(1), QTime(8, 0), timeZone))
        result.append(Preset{QStringLiteral("Morgen 08:00"), Date::fromDateTime(*tomorrow)});
    const auto monday = nextMondayMorning(local, timeZone);
    if (!monday)
        return result;
    for (const Preset &preset : result) {
        if (sameMinute(preset.date.toDateTime().toTimeZone(timeZone), *monday))
            return result;
    }
    result.append(Preset{QStringLiteral("Maandag 08:00"), Date::fromDateTime(*monday)});
    return result;
}

} // namespace SendLater
