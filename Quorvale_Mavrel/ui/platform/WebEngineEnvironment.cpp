#include "ui/platform/WebEngineEnvironment.h"

#include <QList>
#include <QtGlobal>

namespace WebEngineEnvironment {

namespace {

void setUnlessSet(const char *name, const QByteArray &value)
{
    if (!qEnvironmentVariableIsSet(name))
        qputenv(name, value);
}

} // namespace

bool drawsInSoftware(const QByteArray &chromiumFlags)
{
    const QList<QByteArray> flags = chromiumFlags.simplified().split(' ');
    return flags.contains("--disable-gpu") || flags.contains("--disable-gpu-compositing");
}

void prepare()
{
    setUnlessSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    if (drawsInSoftware(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")))
        setUnlessSet("QT_QUICK_BACKEND", "software");
}

} // namespace WebEngineEnvironment
