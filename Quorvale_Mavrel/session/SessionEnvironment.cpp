#include "SessionEnvironment.h"

#include "feed/FeedEndpoint.h"
#include "platform/ContactPhotos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

SessionEnvironment SessionEnvironment::production()
{
    SessionEnvironment environment;
    environment.dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Mavrel");
    environment.tempFolder = QDir::tempPath();
    // Beside the program once installed; in a build tree, the source tree's folder.
    const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/web");
    environment.webFolder = QDir(installed).exists() ? installed : QStringLiteral(MAVREL_SOURCE_WEB_FOLDER);
    environment.keychainService = QStringLiteral(MAVREL_BUNDLE_ID);
    environment.olderKeychainService = QStringLiteral(MAVREL_OLDER_BUNDLE_ID);
    environment.settingsFile = QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quorvale"), QStringLiteral("Mavrel")).fileName();
    environment.feedEndpointFile = FeedEndpoint::file();
    environment.wakeBus = QDBusConnection::systemBus();
    environment.contactAddresses = [] { return ContactPhotos::allAddresses(); };
    return environment;
}

std::optional<QString> SessionEnvironment::missingWebFolder() const
{
    if (QFileInfo(QDir(webFolder).filePath(QStringLiteral("index.html"))).isFile())
        return std::nullopt;
    return webFolder;
}
