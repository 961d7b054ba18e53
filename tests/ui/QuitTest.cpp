#include "WindowHarness.h"
#include "async/Sleep.h"
#include "support/RunTask.h"

#include <QDir>
#include <QSignalSpy>
#include <csignal>
#include <gtest/gtest.h>

// The orderly quit: what it waits for, how long at most, and what it does afterwards.

namespace {

using namespace std::chrono_literals;
using Clock = ::Clock;

TEST(QuitTest, WaitsForServerWorkOnlyWhileOnlineAndWithinItsLimits)
{
    struct Case {
        const char *name;
        bool queued;                                  // a held removal queues a server action at commit
        std::optional<Clock::Duration> actionsFinish; // when the queued action ends, if ever
        bool offline;
        std::optional<Clock::Duration> offlineAt;     // the network goes away during the wait
        std::optional<Clock::Duration> sendFinishes;  // an iCloud send waiting, ending then
        Clock::Duration least;
        Clock::Duration most;
    };
    const Case cases[] = {
        {"nothing queued", false, std::nullopt, false, std::nullopt, std::nullopt, 0ms, 0ms},
        {"queued online", true, 1000ms, false, std::nullopt, std::nullopt, 1000ms, 1050ms},
        {"queued offline", true, std::nullopt, true, std::nullopt, std::nullopt, 0ms, 0ms},
        {"offline during the wait", true, std::nullopt, false, 500ms, std::nullopt, 500ms, 550ms},
        {"never finishing", true, std::nullopt, false, std::nullopt, std::nullopt, 3000ms, 3200ms},
        {"a waiting iCloud send", false, std::nullopt, false, std::nullopt, 5000ms, 5000ms, 5050ms},
        {"a send that never ends", false, std::nullopt, false, std::nullopt, 60000ms, 30000ms, 30050ms},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WindowHarness window;
        MavrelApp &app = window.start();
        Session &session = window.session();
        QStringList calls;
        ASSERT_TRUE(QDir().mkpath(session.tempFolder));
        if (c.offline)
            window.harness.setOnline(false);
        Session::HeldAction held;
        held.send = [&] {
            calls << QStringLiteral("committed");
            if (c.queued)
                ++session.runningActions;
        };
        session.setHeld(held);
        if (c.sendFinishes) {
            const Clock::Duration ends = *c.sendFinishes;
            ManualClock *clock = &window.harness.clock;
            session.setPendingICloudSend(Session::PendingICloudSend{
                Async::TaskHandle::start([ends, clock](CancelToken token) -> QCoro::Task<> { co_await Async::sleepFor(ends, token, *clock); }),
                Compose::new_()});
        }
        QSignalSpy finished(&app, &MavrelApp::quitFinished);
        const Clock::Duration start = window.harness.clock.now();

        app.orderlyQuit();
        app.orderlyQuit(); // a second request is ignored
        drainEvents();
        EXPECT_FALSE(window.window().isVisible()) << "the windows go first";
        EXPECT_EQ(calls, QStringList{QStringLiteral("committed")});
        while (finished.isEmpty() && window.harness.clock.now() - start < 40s) {
            if (c.actionsFinish && window.harness.clock.now() - start >= *c.actionsFinish)
                session.runningActions = 0;
            if (c.offlineAt && window.harness.clock.now() - start >= *c.offlineAt && session.network->isOnline())
                window.harness.setOnline(false);
            if (finished.isEmpty()) {
                window.harness.clock.advance(10ms);
                drainEvents();
            }
        }
        ASSERT_EQ(finished.count(), 1);
        const Clock::Duration took = window.harness.clock.now() - start;
        EXPECT_GE(took, c.least);
        EXPECT_LE(took, c.most);
        EXPECT_TRUE(app.hasQuit());
        EXPECT_FALSE(QDir(session.tempFolder).exists()) << "the temporary folder goes";
        EXPECT_FALSE(session.feedServer);
        EXPECT_FALSE(session.held());
        session.runningActions = 0;
    }
}

} // namespace

namespace {

TEST(QuitTest, TheWindowsCloseButtonSigtermAndTheDesktopsQuitAllQuitInOrder)
{
    struct Case {
        const char *name;
        std::function<void(WindowHarness &)> ask;
    };
    const Case cases[] = {
        {"closing the main window", [](WindowHarness &window) { window.window().close(); }},
        {"SIGTERM", [](WindowHarness &) { ::raise(SIGTERM); }},
        {"SIGINT", [](WindowHarness &) { ::raise(SIGINT); }},
        // What the platform sends when the desktop quits the application.
        {"the desktop's quit", [](WindowHarness &) {
             QEvent quit(QEvent::Quit);
             QCoreApplication::sendEvent(qApp, &quit);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WindowHarness window;
        MavrelApp &app = window.start();
        QSignalSpy finished(&app, &MavrelApp::quitFinished);
        c.ask(window);
        ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
        EXPECT_TRUE(app.hasQuit());
        EXPECT_FALSE(window.window().isVisible());
    }
}

} // namespace
