#pragma once

#include "support/Date.h"

#include <QList>
#include <QString>
#include <QTimeZone>

// The ready-made moments offered for sending later and for snoozing.
namespace SendLater {

struct Preset {
    QString title;
    Date date;

    bool operator==(const Preset &) const = default;
};

// "Vandaag 17:00" (until 15:59), "Morgen 08:00" and "Maandag 08:00" (unless it is the same
// minute as an earlier preset), computed on the wall clock of the given time zone.
QList<Preset> presets(Date now, const QTimeZone &timeZone);

} // namespace SendLater
