#pragma once

#include "SessionEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

// A session environment over a temporary folder, with a keychain service of its own and the
// project's web folder, for the benchmarks that build a whole session.
inline SessionEnvironment benchEnvironment(const QTemporaryDir &dir)
{
    SessionEnvironment environment;
    const QString service = QStringLiteral("nl.quorvale.mavrel.bench.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    environment.dataFolder = dir.filePath(QStringLiteral("data/Mavrel"));
    environment.tempFolder = dir.path();
    environment.webFolder = QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../resources/web"));
    environment.profilePath = dir.filePath(QStringLiteral("profile"));
    environment.keychainService = service;
    environment.olderKeychainService = service + QStringLiteral(".older");
    environment.settingsFile = dir.filePath(QStringLiteral("settings.ini"));
    environment.feedEndpointFile = dir.filePath(QStringLiteral("feed.json"));
    return environment;
}
