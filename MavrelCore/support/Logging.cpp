#include "support/Logging.h"

Q_LOGGING_CATEGORY(logSession, MAVREL_BUNDLE_ID ".session")
Q_LOGGING_CATEGORY(logICloud, MAVREL_BUNDLE_ID ".icloud")
Q_LOGGING_CATEGORY(logTuta, MAVREL_BUNDLE_ID ".tuta")
Q_LOGGING_CATEGORY(logTiming, MAVREL_BUNDLE_ID ".timing")

namespace Logging {

QString subsystem()
{
    return QStringLiteral(MAVREL_BUNDLE_ID);
}

QString privateValue(const QString &value)
{
#ifdef NDEBUG
    Q_UNUSED(value);
    return QStringLiteral("<private>");
#else
    return value;
#endif
}

} // namespace Logging
