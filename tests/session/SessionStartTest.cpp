#include "SessionHarness.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

// Launches without and with a saved Tuta session, up to the first sign-in state.

namespace {

using Kind = Session::State::Kind;

bool logged(const LogCapture &log, const QString &text)
{
    const auto lines = log.lines();
    return std::any_of(lines.begin(), lines.end(), [&](const LogCapture::Line &line) { return line.text == text; });
}

TEST(SessionStartTest, WithoutASavedSessionTheReadyWorkerEndsSignedOut)
{
    LogCapture log;
    SessionHarness harness;
    Session &session = harness.start();
    EXPECT_EQ(session.state(), Kind::starting);
    EXPECT_FALSE(session.hasSavedSession);
    ASSERT_TRUE(harness.waitForWorker());
    ASSERT_TRUE(waitUntil([&] { return session.state() == Kind::loggedOut; }));
    EXPECT_TRUE(logged(log, QStringLiteral("worker ready, Tuta 0.1.0-stand-in")));
    drainEvents();
    EXPECT_TRUE(harness.calls().isEmpty()) << QJsonDocument(harness.calls()).toJson().toStdString();
}

TEST(SessionStartTest, AWebFolderWithoutItsStartPageIsMissing)
{
    SessionHarness harness;
    EXPECT_EQ(harness.environment.missingWebFolder(), std::nullopt);
    harness.environment.webFolder = harness.path(QStringLiteral("nowhere"));
    EXPECT_EQ(harness.environment.missingWebFolder(), harness.path(QStringLiteral("nowhere")));
    EXPECT_EQ(SessionEnvironment::production().missingWebFolder(), std::nullopt);
}

} // namespace
