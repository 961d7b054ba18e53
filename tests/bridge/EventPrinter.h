#pragma once

#include "support/Json.h"
#include "tuta/TutaBridge.h"

#include <ostream>

// Readable failure output for events.
inline void PrintTo(const TutaBridge::Event &event, std::ostream *out)
{
    *out << "Event(" << int(event.kind) << ", "
         << QStringList{event.version, event.message, event.level, event.text, event.facade, event.method}.join(QLatin1Char('|')).toStdString()
         << ", " << Json::compact(event.args).toStdString() << ")";
}
