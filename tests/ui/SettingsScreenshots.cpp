#include "ScreenshotFile.h"
#include "ListFixtures.h"
#include "WindowHarness.h"
#include "platform/Settings.h"
#include "support/RunTask.h"
#include "ui/SettingsWindow.h"
#include "ui/settings/ICloudSettings.h"
#include "ui/settings/SettingsView.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// The settings window for a person to look at, written to the folder named by MAVREL_SCREENSHOTS.

namespace {

TEST(Screenshots, SettingsWindow)
{
    WindowHarness window;
    window.start();
    Session &session = window.session();
    window.app().showSettings();
    SettingsWindow *settings = window.app().settingsWindow();
    ASSERT_TRUE(settings);
    save(*settings, QStringLiteral("settings-fresh"));

    session.settings().setText(QStringLiteral("nextcloudFolder"),
        QDir::homePath() + QStringLiteral("/Nextcloud/Gedeeld met de familie/Administratie/Belastingaangifte 2026/Bijlagen"));
    Feed feed = session.feed();
    feed.alwaysFeed = {QStringLiteral("nieuws@fietsroutes.example"), QStringLiteral("acties@winkel.nl")};
    feed.keepInInbox = {QStringLiteral("team@werk.nl")};
    session.setFeed(feed);
    save(*settings, QStringLiteral("settings-rules"));

    // Two accounts, and a second try of the first one.
    ListFixtures::addICloudAccount(session, QStringLiteral("jan.jansen@icloud.com"));
    ListFixtures::addICloudAccount(session, QStringLiteral("familie.jansen@me.com"));
    save(*settings, QStringLiteral("settings-accounts"));
    ICloudSettings &icloud = *settings->view()->icloud();
    QTest::mouseClick(icloud.addMoreButton(), Qt::LeftButton);
    QTest::keyClicks(icloud.addressField(), QStringLiteral("Jan.Jansen@icloud.com"));
    QTest::keyClicks(icloud.passwordField(), QStringLiteral("abcd-efgh-ijkl-mnop"));
    QTest::mouseClick(icloud.addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return icloud.error().has_value(); }));
    save(*settings, QStringLiteral("settings-account-twice"));
}

} // namespace
