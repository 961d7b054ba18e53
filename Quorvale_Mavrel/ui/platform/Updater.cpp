#include "ui/platform/Updater.h"

#include <QDesktopServices>

void Updater::checkForUpdates() const
{
    QDesktopServices::openUrl(releasePage());
}

void Updater::openMakerSite() const
{
    QDesktopServices::openUrl(makerSite());
}

QUrl Updater::releasePage()
{
    return QUrl(QStringLiteral(MAVREL_RELEASE_PAGE));
}

QUrl Updater::makerSite()
{
    return QUrl(QStringLiteral(MAVREL_MAKER_URL));
}

QString Updater::makerTitle()
{
    return QStringLiteral(MAVREL_MAKER_TITLE);
}
