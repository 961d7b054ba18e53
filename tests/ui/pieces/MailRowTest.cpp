#include "ui/MailRow.h"
#include "ui/RowFonts.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

// The row's date text and height: Dutch texts in Europe/Amsterdam against a fixed now.

namespace {

Date at(const char *text)
{
    const QTimeZone amsterdam("Europe/Amsterdam");
    return Date::fromDateTime(QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toTimeZone(amsterdam));
}

Date local(const char *text)
{
    QDateTime when = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
    when.setTimeZone(QTimeZone("Europe/Amsterdam"));
    return Date::fromDateTime(when);
}

TEST(MailRowDate, DutchTextsAroundMidnightWeekAndDaylightSaving)
{
    struct Case {
        const char *name;
        const char *now;
        const char *date;
        const char *expected;
    };
    // 31 March 2024 clocks go forward at 02:00; 27 October 2024 they go back at 03:00.
    const Case cases[] = {
        {"midnight today", "2024-03-31 12:00", "2024-03-31 00:00", "00:00"},
        {"later today", "2024-03-31 12:00", "2024-03-31 23:59", "23:59"},
        {"just before midnight", "2024-03-31 12:00", "2024-03-30 23:59", "Gisteren"},
        {"yesterday over the spring change", "2024-03-31 12:00", "2024-03-30 01:30", "Gisteren"},
        {"two days ago", "2024-03-31 12:00", "2024-03-29 08:00", "Vrijdag"},
        {"six days ago", "2024-03-31 12:00", "2024-03-25 08:00", "Maandag"},
        {"seven days ago", "2024-03-31 12:00", "2024-03-24 08:00", "24-03-24"},
        {"tomorrow", "2024-03-31 12:00", "2024-04-01 09:00", "1-04-24"},
        {"yesterday over the autumn change", "2024-10-28 10:00", "2024-10-27 02:30", "Gisteren"},
        {"two days over the autumn change", "2024-10-28 10:00", "2024-10-26 23:30", "Zaterdag"},
        {"a year back", "2024-10-28 10:00", "2023-01-05 10:00", "5-01-23"},
    };
    const QLocale dutch(QStringLiteral("nl_NL"));
    const QTimeZone amsterdam("Europe/Amsterdam");
    for (const Case &c : cases)
        EXPECT_EQ(mailRowDate(local(c.date), local(c.now), dutch, amsterdam), QString::fromUtf8(c.expected)) << c.name;
    (void)at;
}

TEST(MailRowDate, TwelveHourLocaleShowsItsMarker)
{
    const QString text = mailRowDate(local("2024-03-31 15:05"), local("2024-03-31 18:00"), QLocale(QStringLiteral("en_US")),
                                     QTimeZone("Europe/Amsterdam"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("3:05"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("PM"))) << text.toStdString();
}

TEST(MailRowHeight, FromLineSpacingAloneWithAFloorOf32)
{
    QFont body(QStringLiteral("DejaVu Sans"));
    body.setPixelSize(13);
    const RowFonts fonts = RowFonts::from(body);
    const qreal bodyLine = QFontMetricsF(fonts.body).lineSpacing();
    const qreal callout = QFontMetricsF(fonts.callout).lineSpacing();
    const qreal caption = QFontMetricsF(fonts.caption).lineSpacing();
    struct Case {
        int lines;
        bool snoozed;
        qreal exact;
    };
    const Case cases[] = {
        {0, false, 2 * bodyLine + 2},
        {1, false, 2 * bodyLine + 2 + callout + 2},
        {2, false, 2 * bodyLine + 2 + 2 * callout + 2},
        {0, true, 2 * bodyLine + 2 + caption + 3},
        {1, true, 2 * bodyLine + 2 + callout + 2 + caption + 3},
        {2, true, 2 * bodyLine + 2 + 2 * callout + 2 + caption + 3},
    };
    for (const Case &c : cases) {
        const int height = mailRowHeight(c.lines, c.snoozed, fonts);
        EXPECT_EQ(height, int(std::ceil(std::max<qreal>(c.exact, 32)))) << c.lines << " lines, snoozed " << c.snoozed;
    }
    EXPECT_GT(mailRowHeight(1, true, fonts), mailRowHeight(1, false, fonts));

    QFont tiny(QStringLiteral("DejaVu Sans"));
    tiny.setPixelSize(4);
    EXPECT_EQ(mailRowHeight(0, false, RowFonts::from(tiny)), 32);
}

TEST(MailRowDate, SnoozeLineNamesWeekdayDayMonthAndTime)
{
    const QString text = snoozeLineText(local("2024-03-29 08:00"), QLocale(QStringLiteral("nl_NL")), QTimeZone("Europe/Amsterdam"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Terug vr 29 mrt"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("08:00"))) << text.toStdString();
}

} // namespace
