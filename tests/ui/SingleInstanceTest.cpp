#include "WindowHarness.h"
#include "support/RunTask.h"
#include "ui/platform/SingleInstance.h"

#include <QDBusConnection>
#include <QProcess>
#include <gtest/gtest.h>

// One Mavrel per desktop session: a second start hands its URL to the first and ends.

namespace {

TEST(SingleInstanceTest, ASecondStartHandsItsMailtoToTheFirstAndExitsZero)
{
    WindowHarness window;
    MavrelApp &app = window.start();
    SingleInstance first;
    ASSERT_EQ(first.claim({}), SingleInstance::Role::first);
    QList<QList<QUrl>> handed;
    QObject::connect(&first, &SingleInstance::activated, &app, [&](const QList<QUrl> &urls) {
        handed.append(urls);
        app.raiseMainWindow();
        app.open(urls);
    });

    const QString url = QStringLiteral("mailto:sanne@voorbeeld.nl?subject=Hallo%20daar");
    QProcess second;
    second.start(QStringLiteral(MAVREL_PROGRAM), {QStringLiteral("--not-a-url"), url});
    ASSERT_TRUE(second.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, std::chrono::seconds(30)));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed.first(), QList<QUrl>{QUrl(url)});
}

TEST(SingleInstanceTest, ASecondStartWithoutURLsActivatesTheFirst)
{
    SingleInstance first;
    ASSERT_EQ(first.claim({}), SingleInstance::Role::first);
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activated, &first, [&](const QList<QUrl> &urls) {
        EXPECT_TRUE(urls.isEmpty());
        ++activations;
    });
    QProcess second;
    second.start(QStringLiteral(MAVREL_PROGRAM), {});
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, std::chrono::seconds(30)));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(activations, 1);
}

TEST(SingleInstanceTest, WithoutASessionBusEachStartRunsAlone)
{
    SingleInstance instance;
    EXPECT_EQ(instance.claim({}, QDBusConnection(QStringLiteral("no bus"))), SingleInstance::Role::alone);
}

} // namespace
