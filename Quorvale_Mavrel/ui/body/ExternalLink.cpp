#include "ui/body/ExternalLink.h"

#include "support/Logging.h"

#include <QDesktopServices>

bool openExternalLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto")) {
        qCInfo(logSession, "link not opened: scheme %s", qUtf8Printable(scheme.left(40)));
        return false;
    }
    QDesktopServices::openUrl(url);
    return true;
}
