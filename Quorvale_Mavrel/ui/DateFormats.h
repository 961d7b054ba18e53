#pragma once

#include <QLocale>
#include <QString>

// Date formats derived from the locale's own, for the texts that want fewer fields than the
// locale offers.
namespace DateFormats {

// The long date without its weekday (Dutch "d MMMM yyyy").
QString longWithoutWeekday(const QLocale &locale);
// The long date without weekday and day: the wide month name and the year (Dutch "MMMM yyyy").
QString monthAndYear(const QLocale &locale);

} // namespace DateFormats
