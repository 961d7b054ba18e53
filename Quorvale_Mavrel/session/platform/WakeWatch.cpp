#include "platform/WakeWatch.h"

WakeWatch::WakeWatch(QDBusConnection bus, QObject *parent) : QObject(parent)
{
    bus.connect(QString(), QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
        QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
}

void WakeWatch::prepareForSleep(bool sleeping)
{
    if (!sleeping)
        emit woke();
}
