#pragma once

#include "async/Clock.h"
#include "icloud/ICloudServer.h"
#include "model/Address.h"
#include "model/NetworkWatch.h"
#include "support/Date.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Badge;
class FilePanels;
class Notifier;
class Settings;

// Everything a session takes from its surroundings, so that it needs no globals: tests build
// one over temporary folders, a manual clock and recording platform objects.
struct SessionEnvironment {
    QString dataFolder;   // "Mavrel" under the user's data folder: cache, bodies, snooze file
    QString tempFolder;   // where the run's "Mavrel-<uuid>" folder is made
    QString webFolder;    // the web client served to the hidden page
    QString profilePath;  // where the web engine keeps the web client's data; empty: its default
    QString keychainService;
    QString olderKeychainService;
    QString settingsFile;
    Clock *clock = &Clock::system();
    std::function<Date()> wallClock = &Date::now;
    std::optional<QString> feedEndpointFile; // none: the feed server publishes nowhere
    std::function<std::unique_ptr<NetworkWatch::PathSource>()> pathSource = &NetworkWatch::systemSource;
    ICloudServer icloudServer; // every iCloud account's servers and extra trusted certificates
    std::shared_ptr<Badge> badge;
    std::shared_ptr<Notifier> notifier;
    std::optional<QDBusConnection> wakeBus; // where logind reports a wake; none: not watched
    // Every address of the desktop's address book, empty when it cannot be read; the program
    // hands in the contact photos' reader. None: no contacts.
    std::function<QCoro::Task<QList<Address>>()> contactAddresses;
    std::shared_ptr<FilePanels> panels; // none: every panel counts as cancelled

    // The standard locations of this user; the badge and notifier come from the program.
    static SessionEnvironment production();

    // The iCloud servers as the settings name them by role ("icloudIMAPHost", "icloudIMAPPort",
    // "icloudSMTPHost", "icloudSMTPPort"), the public service where they are absent, with the
    // certificates of the PEM file "trustedCAFile" trusted besides the system's.
    static ICloudServer icloudServerFrom(const Settings &settings);
    // The PEM certificates of "trustedCAFile", trusted besides the system's; none when unset.
    static QList<QSslCertificate> trustedCertificatesFrom(const Settings &settings);

    // The web folder when it holds no start page: the program cannot start without it.
    std::optional<QString> missingWebFolder() const;

    QString cacheFile() const { return dataFolder + QStringLiteral("/cache.bin"); }
    QString bodiesFolder() const { return dataFolder + QStringLiteral("/bodies"); }
    QString snoozeFile() const { return dataFolder + QStringLiteral("/snooze.json"); }
};
