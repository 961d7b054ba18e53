#pragma once

#include "support/Date.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

// The date in reply and forward headers: day, abbreviated month, year, hour and minute, arranged
// as the locale arranges them (with its own hour cycle), in the given time zone. Another ICU
// skeleton picks other fields in the same way (QLocale has no field skeletons).
class QuoteDateStyle {
public:
    static constexpr QStringView quoteSkeleton = u"yMMMdjm";

    explicit QuoteDateStyle(const QLocale &locale = QLocale(), const QTimeZone &timeZone = QTimeZone::systemTimeZone(),
        QStringView skeleton = quoteSkeleton);

    QString format(Date date) const;

private:
    QString fallback(Date date) const; // Qt's short form, should ICU fail

    QLocale m_locale;
    QTimeZone m_timeZone;
    QString m_skeleton;
};
