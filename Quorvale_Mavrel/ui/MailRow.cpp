#include "ui/MailRow.h"

#include "ui/RowFonts.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <cmath>

namespace {

QString capitalisedWords(const QString &text)
{
    QString result = text;
    bool startOfWord = true;
    for (QChar &c : result) {
        if (c.isLetter()) {
            if (startOfWord)
                c = c.toUpper();
            startOfWord = false;
        } else {
            startOfWord = true;
        }
    }
    return result;
}

// The locale's short date with the day in default digits, the month in two and the year in two.
QString numericDateFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    static const QRegularExpression day(QStringLiteral("d+"));
    static const QRegularExpression month(QStringLiteral("M+"));
    static const QRegularExpression year(QStringLiteral("y+"));
    format.replace(day, QStringLiteral("d"));
    format.replace(month, QStringLiteral("MM"));
    format.replace(year, QStringLiteral("yy"));
    return format;
}

qreal lineHeight(const QFont &font)
{
    return QFontMetricsF(font).lineSpacing();
}

} // namespace

QString mailRowDate(Date date, Date now, const QLocale &locale, const QTimeZone &zone)
{
    const QDateTime when = date.toDateTime().toTimeZone(zone);
    const QDate day = when.date();
    const QDate today = now.toDateTime().toTimeZone(zone).date();
    if (day == today)
        return locale.toString(when.time(), locale.timeFormat(QLocale::ShortFormat));
    if (day == today.addDays(-1))
        return QStringLiteral("Gisteren");
    const qint64 days = day.daysTo(today);
    if (days >= 1 && days <= 6)
        return capitalisedWords(locale.dayName(day.dayOfWeek(), QLocale::LongFormat));
    return locale.toString(day, numericDateFormat(locale));
}

int mailRowHeight(int previewLines, bool withExtraLine, const RowFonts &fonts)
{
    qreal h = 2 * lineHeight(fonts.body) + 2;
    if (previewLines > 0)
        h += previewLines * lineHeight(fonts.callout) + 2;
    if (withExtraLine)
        h += (lineHeight(fonts.caption) + 2) + 1;
    return int(std::ceil(std::max<qreal>(h, 32)));
}

QString snoozeLineText(Date until, const QLocale &locale, const QTimeZone &zone)
{
    const QDateTime when = until.toDateTime().toTimeZone(zone);
    return QStringLiteral("Terug ") + locale.toString(when, QStringLiteral("ddd d MMM ") + locale.timeFormat(QLocale::ShortFormat));
}
