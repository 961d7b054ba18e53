#pragma once

#include "model/MailSummary.h"
#include "support/Date.h"

#include <QColor>
#include <QLocale>
#include <QTimeZone>
#include <optional>

struct RowFonts;

// One row of the mail list: the mail, when a snoozed mail comes back, and the colour of its
// account in a unified folder.
struct MailRow {
    MailSummary mail;
    std::optional<Date> snoozedUntil;
    std::optional<QColor> accountColor;
};

// The row's date text: the time for today, "Gisteren", the capitalised weekday for the last
// six days, else day, two-digit month and two-digit year in the locale's order.
QString mailRowDate(Date date, Date now, const QLocale &locale = QLocale(),
                    const QTimeZone &zone = QTimeZone::systemTimeZone());

// The row's minimum height in points, from the fonts' line spacing alone: every row of a list
// has the same height, a snoozed row (the extra line) one caption line more.
int mailRowHeight(int previewLines, bool withExtraLine, const RowFonts &fonts);

// "Terug " and the moment a snoozed mail comes back.
QString snoozeLineText(Date until, const QLocale &locale = QLocale(), const QTimeZone &zone = QTimeZone::systemTimeZone());
