#include "ScreenshotFile.h"
#include "WindowHarness.h"
#include "platform/Settings.h"
#include "support/RunTask.h"
#include "ui/SettingsWindow.h"

#include <QDir>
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
}

} // namespace
