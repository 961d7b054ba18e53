#include "ui/DateFormats.h"

#include <QRegularExpression>

namespace DateFormats {

namespace {

// Drops the fields matched by `field` with the separators that led to them, then trims what is
// left of separators at either end.
QString without(QString format, const QRegularExpression &field)
{
    format.remove(field);
    static const QRegularExpression edges(QStringLiteral("^[\\s,.\\-/]+|[\\s,\\-/]+$"));
    static const QRegularExpression doubled(QStringLiteral("\\s{2,}"));
    format.remove(edges);
    format.replace(doubled, QStringLiteral(" "));
    return format;
}

} // namespace

QString longWithoutWeekday(const QLocale &locale)
{
    static const QRegularExpression weekday(QStringLiteral("[,\\s]*\\bdddd\\b[,\\s]*"));
    QString format = locale.dateFormat(QLocale::LongFormat);
    const qsizetype at = format.indexOf(weekday);
    // A weekday inside the date leaves one space where it stood.
    if (at > 0 && at + weekday.match(format).capturedLength() < format.size())
        format.replace(weekday, QStringLiteral(" "));
    return without(format, weekday);
}

QString monthAndYear(const QLocale &locale)
{
    static const QRegularExpression day(QStringLiteral("[,\\s]*\\bd{1,2}\\b\\.?[,\\s]*"));
    QString format = longWithoutWeekday(locale);
    if (format.indexOf(day) > 0 && !format.endsWith(QLatin1Char('d')))
        format.replace(day, QStringLiteral(" "));
    return without(format, day);
}

} // namespace DateFormats
