/*
 * Gives GoogleTest PrintTo overloads, which it finds through the argument's namespace, so a failed
 * comparison shows content instead of raw bytes; they are inline so that several test files can
 * include them.
 */
#pragma once

#include "support/Json.h"
#include "tuta/TutaBridge.h"

#include <ostream>

// Readable failure output for events, texts and JSON values.
inline void PrintTo(const TutaBridge::Event &event, std::ostream *out)
{
    *out << "Event(" << int(event.kind) << ", "
         << QStringList{event.version, event.message, event.level, event.text, event.facade, event.method}.join(QLatin1Char('|')).toStdString()
         << ", " << Json::compact(event.args).toStdString() << ")";
}

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QJsonValue &value, std::ostream *out)
{
    *out << Json::compact(value).toStdString();
}
