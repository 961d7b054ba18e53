/*
 * Checks how icloudServerFrom turns stored settings into hosts, ports and extra CA certificates,
 * with each value that is absent or unusable replaced by its default and not reported as an error.
 */
#include "SessionEnvironment.h"
#include "platform/Settings.h"
#include "support/TestCertificates.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The iCloud servers as the settings name them, for loopback servers in tests and walks.

namespace {

class ICloudServerSettingsTest : public ::testing::Test {
protected:
    // Declared before the settings, whose file lies in it. Each test gets a directory of its own,
    // so nothing stored carries over.
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.ini"))};
};

TEST_F(ICloudServerSettingsTest, WithoutSettingsThePublicServiceAndOnlyTheSystemsCertificates)
{
    const ICloudServer server = SessionEnvironment::icloudServerFrom(settings);
    EXPECT_EQ(server.imapHost, ICloudServer::defaultIMAPHost());
    // 993 is the standard port for IMAP over TLS, and 587 the one for mail submission.
    EXPECT_EQ(server.imapPort, 993);
    EXPECT_EQ(server.smtpHost, ICloudServer::defaultSMTPHost());
    EXPECT_EQ(server.smtpPort, 587);
    EXPECT_TRUE(server.caCertificates.isEmpty());
}

TEST_F(ICloudServerSettingsTest, HostsPortsAndTrustedCertificatesAsStored)
{
    const QString pem = dir.filePath(QStringLiteral("ca.pem"));
    QFile file(pem);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(TestCertificates::shared().ca().toPem());
    // Closed before the settings are read, so the whole certificate is on disk.
    file.close();
    settings.setText(QStringLiteral("icloudIMAPHost"), QStringLiteral("localhost"));
    settings.setText(QStringLiteral("icloudIMAPPort"), QStringLiteral("10993")); // as text, as after a restart
    settings.setText(QStringLiteral("icloudSMTPHost"), QStringLiteral("127.0.0.1"));
    // Stored as a number, while the IMAP port is stored as text; both forms have to be read.
    settings.setInteger(QStringLiteral("icloudSMTPPort"), 10587);
    settings.setText(QStringLiteral("trustedCAFile"), pem);

    const ICloudServer server = SessionEnvironment::icloudServerFrom(settings);
    EXPECT_EQ(server.imapHost, QStringLiteral("localhost"));
    EXPECT_EQ(server.imapPort, 10993);
    EXPECT_EQ(server.smtpHost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(server.smtpPort, 10587);
    EXPECT_EQ(server.caCertificates, QList<QSslCertificate>{TestCertificates::shared().ca()});
}

TEST_F(ICloudServerSettingsTest, UnusableValuesFallBackToThePublicService)
{
    // A host of blanks counts as not set.
    settings.setText(QStringLiteral("icloudIMAPHost"), QStringLiteral("  "));
    // Above 65535, the highest port there is. The text "vijf" below fails in another way, as it is
    // no number at all.
    settings.setInteger(QStringLiteral("icloudIMAPPort"), 70000);
    settings.setText(QStringLiteral("icloudSMTPPort"), QStringLiteral("vijf"));
    // A path to a file that does not exist leaves the certificate list empty.
    settings.setText(QStringLiteral("trustedCAFile"), dir.filePath(QStringLiteral("ontbreekt.pem")));

    const ICloudServer server = SessionEnvironment::icloudServerFrom(settings);
    EXPECT_EQ(server.imapHost, ICloudServer::defaultIMAPHost());
    EXPECT_EQ(server.imapPort, 993);
    EXPECT_EQ(server.smtpPort, 587);
    EXPECT_TRUE(server.caCertificates.isEmpty());
}

} // namespace
