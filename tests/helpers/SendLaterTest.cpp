#include "QtPrinters.h"
#include "model/SendLater.h"

#include <gtest/gtest.h>

namespace {

const QTimeZone amsterdam(QByteArrayLiteral("Europe/Amsterdam"));

Date at(const QTimeZone &zone, int month, int day, int hour, int minute, int year = 2025)
{
    return Date::fromDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute), zone));
}

struct Expected {
    const char *title;
    Date date;
};

void expectPresets(Date now, const QTimeZone &zone, std::initializer_list<Expected> expected)
{
    const QList<SendLater::Preset> presets = SendLater::presets(now, zone);
    ASSERT_EQ(presets.size(), qsizetype(expected.size())) << now.toDateTime().toTimeZone(zone).toString().toStdString();
    qsizetype i = 0;
    for (const Expected &preset : expected) {
        EXPECT_EQ(presets[i].title, QLatin1String(preset.title));
        EXPECT_EQ(presets[i].date, preset.date) << preset.title << ": " << presets[i].date.toDateTime().toTimeZone(zone).toString().toStdString();
        ++i;
    }
}

// March 2025: Monday the 3rd, Wednesday the 5th, Saturday the 8th, Sunday the 9th.
TEST(SendLater, WeekdayPresets)
{
    const Date today17 = at(amsterdam, 3, 5, 17, 0);
    const Date thursday8 = at(amsterdam, 3, 6, 8, 0);
    const Date nextMonday8 = at(amsterdam, 3, 10, 8, 0);
    expectPresets(at(amsterdam, 3, 5, 9, 30), amsterdam, {{"Vandaag 17:00", today17}, {"Morgen 08:00", thursday8}, {"Maandag 08:00", nextMonday8}});
    expectPresets(at(amsterdam, 3, 5, 15, 59), amsterdam, {{"Vandaag 17:00", today17}, {"Morgen 08:00", thursday8}, {"Maandag 08:00", nextMonday8}});
    expectPresets(at(amsterdam, 3, 5, 16, 0), amsterdam, {{"Morgen 08:00", thursday8}, {"Maandag 08:00", nextMonday8}});
}

TEST(SendLater, MondayIsLeftOutWhenTomorrowIsMonday)
{
    expectPresets(at(amsterdam, 3, 9, 10, 0), amsterdam, {{"Vandaag 17:00", at(amsterdam, 3, 9, 17, 0)}, {"Morgen 08:00", at(amsterdam, 3, 10, 8, 0)}});
    expectPresets(at(amsterdam, 3, 8, 20, 0), amsterdam, {{"Morgen 08:00", at(amsterdam, 3, 9, 8, 0)}, {"Maandag 08:00", at(amsterdam, 3, 10, 8, 0)}});
}

TEST(SendLater, OnMondayTheNextMondayMorningIsStrictlyLater)
{
    expectPresets(at(amsterdam, 3, 3, 7, 0), amsterdam,
        {{"Vandaag 17:00", at(amsterdam, 3, 3, 17, 0)}, {"Morgen 08:00", at(amsterdam, 3, 4, 8, 0)}, {"Maandag 08:00", at(amsterdam, 3, 3, 8, 0)}});
    expectPresets(at(amsterdam, 3, 3, 8, 0), amsterdam,
        {{"Vandaag 17:00", at(amsterdam, 3, 3, 17, 0)}, {"Morgen 08:00", at(amsterdam, 3, 4, 8, 0)}, {"Maandag 08:00", at(amsterdam, 3, 10, 8, 0)}});
}

TEST(SendLater, WallClockAcrossDaylightSavingChanges)
{
    // Summer time starts on Sunday 30 March at 02:00 and ends on Sunday 26 October at 03:00.
    expectPresets(at(amsterdam, 3, 29, 20, 0), amsterdam, {{"Morgen 08:00", at(amsterdam, 3, 30, 8, 0)}, {"Maandag 08:00", at(amsterdam, 3, 31, 8, 0)}});
    EXPECT_EQ(at(amsterdam, 3, 31, 8, 0), Date::fromDateTime(QDateTime(QDate(2025, 3, 31), QTime(6, 0), QTimeZone::utc())));
    expectPresets(at(amsterdam, 10, 25, 23, 30), amsterdam,
        {{"Morgen 08:00", Date::fromDateTime(QDateTime(QDate(2025, 10, 26), QTime(7, 0), QTimeZone::utc()))}, {"Maandag 08:00", at(amsterdam, 10, 27, 8, 0)}});
    // Just before the jump the presets keep their wall-clock times.
    expectPresets(at(amsterdam, 3, 30, 1, 30), amsterdam,
        {{"Vandaag 17:00", at(amsterdam, 3, 30, 17, 0)}, {"Morgen 08:00", at(amsterdam, 3, 31, 8, 0)}});
}

TEST(SendLater, SkippedClockTimesMoveToTheFirstTimeAfterTheJump)
{
    // Samoa skipped Friday 30 December 2011 when it moved across the date line.
    const QTimeZone apia(QByteArrayLiteral("Pacific/Apia"));
    ASSERT_TRUE(apia.isValid());
    const Date now = at(apia, 12, 29, 10, 0, 2011);
    expectPresets(now, apia,
        {{"Vandaag 17:00", at(apia, 12, 29, 17, 0, 2011)},
            {"Morgen 08:00", Date::fromDateTime(QDateTime(QDate(2011, 12, 30), QTime(10, 0), QTimeZone::utc()))},
            {"Maandag 08:00", at(apia, 1, 2, 8, 0, 2012)}});
}

} // namespace
