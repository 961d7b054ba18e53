#include "SessionEnvironment.h"

#include "feed/FeedEndpoint.h"
#include "platform/ContactPhotos.h"
#include "platform/Settings.h"
#include "support/Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString host(const Settings &settings, const QString &key, const QString &fallback)
{
    const QString stored = settings.text(key).value_or(QString()).trimmed();
    return stored.isEmpty() ? fallback : stored;
}

quint16 port(const Settings &settings, const QString &key, quint16 fallback)
{
    const std::optional<qint64> stored = settings.integer(key);
    if (!stored)
        return fallback;
    if (*stored < 1 || *stored > 65535) {
        qCWarning(logSession, "setting %s ignored: no port", qUtf8Printable(key));
        return fallback;
    }
    return quint16(*stored);
}

} // namespace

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
    environment.icloudServer = icloudServerFrom(Settings(environment.settingsFile));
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

ICloudServer SessionEnvironment::icloudServerFrom(const Settings &settings)
{
    ICloudServer server;
    server.imapHost = host(settings, QStringLiteral("icloudIMAPHost"), server.imapHost);
    server.imapPort = port(settings, QStringLiteral("icloudIMAPPort"), server.imapPort);
    server.smtpHost = host(settings, QStringLiteral("icloudSMTPHost"), server.smtpHost);
    server.smtpPort = port(settings, QStringLiteral("icloudSMTPPort"), server.smtpPort);
    server.caCertificates = trustedCertificatesFrom(settings);
    return server;
}

QList<QSslCertificate> SessionEnvironment::trustedCertificatesFrom(const Settings &settings)
{
    const QString file = settings.text(QStringLiteral("trustedCAFile")).value_or(QString());
    if (file.isEmpty())
        return {};
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(file, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    if (certificates.isEmpty())
        qCWarning(logSession, "trustedCAFile holds no PEM certificate: %s", qUtf8Printable(file));
    return certificates;
}
