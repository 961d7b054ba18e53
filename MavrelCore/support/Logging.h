#pragma once

#include <QLoggingCategory>
#include <QString>

// The four logging categories, each named after the bundle identifier plus its role.
Q_DECLARE_LOGGING_CATEGORY(logSession)
Q_DECLARE_LOGGING_CATEGORY(logICloud)
Q_DECLARE_LOGGING_CATEGORY(logTuta)
Q_DECLARE_LOGGING_CATEGORY(logTiming)

namespace Logging {

// The bundle identifier the categories are named after.
QString subsystem();

// A value that may identify the user: shown in debug builds, redacted in release builds.
QString privateValue(const QString &value);

} // namespace Logging
