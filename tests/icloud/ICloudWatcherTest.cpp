#include "DovecotAccount.h"
#include "support/ManualClock.h"
#include "support/ScriptedIMAPPeer.h"

#include <QElapsedTimer>

using namespace std::chrono_literals;

namespace {

class ICloudWatcherDovecot : public DovecotAccount {
protected:
    // Adds mail until `changed` holds; the first may land before the watcher has selected the
    // inbox, so that it counts as already there. Returns the time from the last mail to the report.
    std::optional<qint64> mailUntil(const std::function<bool()> &changed) const
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            QElapsedTimer since;
            seed(QStringLiteral("INBOX"), plainMail(QStringLiteral("Nieuw"), QStringLiteral("<n%1@x>").arg(attempt)));
            since.start();
            if (waitUntil(changed, 2500ms))
                return since.elapsed();
        }
        return std::nullopt;
    }
};

// A watcher on a scripted server, pausing on a clock the test moves.
struct ScriptedWatch {
    ScriptedIMAPPeer server;
    ManualClock clock;
    std::unique_ptr<ICloudWatcher> watcher;
    int changes = 0;

    explicit ScriptedWatch(Clock::Duration idlePeriod = std::chrono::seconds(1500))
    {
        ICloudWatcher::Options options;
        options.clock = &clock;
        options.idlePeriod = idlePeriod;
        watcher = std::make_unique<ICloudWatcher>(QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral("127.0.0.1"), server.port(), false, options);
    }
    ~ScriptedWatch() { watcher->stop(); }

    void start() { watcher->start([this] { ++changes; }); }

    // Waits until the loop sleeps after `count` connections, then checks that the pause lasts
    // exactly `pause` before the next attempt.
    void expectPause(int count, std::chrono::seconds pause)
    {
        ASSERT_TRUE(waitUntil([&] { return server.connections() == count && clock.pendingAlarms() == 1; }))
            << "connections " << server.connections() << ", pauses " << clock.pendingAlarms();
        clock.advance(pause - 1ms);
        EXPECT_EQ(clock.pendingAlarms(), 1) << "woke before " << pause.count() << " s";
        clock.advance(1ms);
        EXPECT_EQ(clock.pendingAlarms(), 0) << "still asleep after " << pause.count() << " s";
    }
};

QByteArray loginSelectIdle(const ScriptedIMAPPeer::Command &command, QByteArray *idleTag = nullptr)
{
    if (command.name == "IDLE") {
        if (idleTag)
            *idleTag = command.tag;
        return "+ idling\r\n";
    }
    if (command.name == "SELECT")
        return "* 3 EXISTS\r\n" + command.tag + " OK [READ-WRITE] done\r\n";
    return command.tag + " OK done\r\n";
}

} // namespace

TEST_F(ICloudWatcherDovecot, ReportsAChangeAndStopsQuickly)
{
    const auto watcher = account()->makeWatcher();
    EXPECT_EQ(watcher->port(), server().imapPort);
    EXPECT_TRUE(watcher->tls());
    int changes = 0;
    watcher->start([&] { ++changes; });
    ASSERT_TRUE(waitUntil([&] { return logins() == 1; }));
    const auto delay = mailUntil([&] { return changes > 0; });
    ASSERT_TRUE(delay);
    EXPECT_LT(*delay, 2000);

    const auto sessionsOpen = [&] {
        return logins() - log().count(QRegularExpression(QStringLiteral("imap\\(%1\\)<[^>]*><[^>]*>: Info: Disconnected").arg(user())));
    };
    ASSERT_TRUE(waitUntil([&] { return sessionsOpen() == 1; })); // the seeding sessions have ended
    QElapsedTimer stopping;
    stopping.start();
    watcher->stop();
    ASSERT_TRUE(waitUntil([&] { return sessionsOpen() == 0; }, 3s));
    EXPECT_LT(stopping.elapsed(), 1000);
}

TEST_F(ICloudWatcherDovecot, SecondStartReplacesTheFirstLoop)
{
    const auto watcher = account()->makeWatcher();
    int first = 0;
    int second = 0;
    watcher->start([&] { ++first; });
    watcher->start([&] { ++second; });
    ASSERT_TRUE(mailUntil([&] { return second > 0; }));
    EXPECT_EQ(first, 0);
    watcher->stop();
}

TEST(ICloudWatcherScripted, PausesDoubleUpToFiveMinutesWhileConnectionsFail)
{
    ScriptedWatch watch;
    watch.server.greet([](int) { return ScriptedIMAPPeer::hangUp(); });
    watch.start();
    int connections = 1;
    for (const auto pause : {15s, 30s, 60s, 120s, 240s, 300s, 300s})
        watch.expectPause(connections++, pause);
    EXPECT_EQ(watch.changes, 0);
}

TEST(ICloudWatcherScripted, RefusedLoginPausesTenMinutesEachTime)
{
    ScriptedWatch watch;
    watch.server.reply([](const ScriptedIMAPPeer::Command &command) {
        return command.tag + " NO [AUTHENTICATIONFAILED] nee\r\n";
    });
    watch.start();
    for (int connections = 1; connections <= 3; ++connections)
        watch.expectPause(connections, 600s);
}

TEST(ICloudWatcherScripted, AByeInsteadOfTheIdleContinuationPausesAsADrop)
{
    ScriptedWatch watch;
    watch.server.reply([](const ScriptedIMAPPeer::Command &command) {
        return command.name == "IDLE" ? QByteArray("* BYE Server shutting down.\r\n") : loginSelectIdle(command);
    });
    watch.start();
    watch.expectPause(1, 15s);
}

TEST(ICloudWatcherScripted, ReachingTheInboxResetsThePause)
{
    ScriptedWatch watch;
    // Two failed connections, then one that reaches IDLE and breaks there.
    watch.server.greet([](int connection) { return connection < 2 ? ScriptedIMAPPeer::hangUp() : QByteArray("* OK ready\r\n"); });
    watch.server.reply([](const ScriptedIMAPPeer::Command &command) {
        return command.name == "IDLE" ? ScriptedIMAPPeer::hangUp() : loginSelectIdle(command);
    });
    watch.start();
    watch.expectPause(1, 15s);
    watch.expectPause(2, 30s);
    watch.expectPause(3, 15s);
}

TEST(ICloudWatcherScripted, ChangeDuringIdleIsReportedOnceAndStopEndsTheWait)
{
    ScriptedWatch watch;
    QByteArray idleTag;
    int idles = 0;
    watch.server.reply([&](const ScriptedIMAPPeer::Command &command) -> QByteArray {
        if (command.name == "DONE")
            return idleTag + " OK idle done\r\n";
        const QByteArray reply = loginSelectIdle(command, &idleTag);
        if (command.name == "IDLE" && ++idles == 1)
            return reply + "* 4 EXISTS\r\n";
        return reply;
    });
    watch.start();
    ASSERT_TRUE(waitUntil([&] { return watch.changes == 1 && idles == 2; }));
    watch.watcher->stop();
    EXPECT_TRUE(waitUntil([&] { return !watch.server.anyOpen(); }, 1s));
    EXPECT_EQ(watch.changes, 1);
    EXPECT_EQ(watch.server.connections(), 1);
}

TEST(ICloudWatcherScripted, QuietIdlePeriodsFollowOnTheSameConnection)
{
    ScriptedWatch watch(50ms);
    QByteArray idleTag;
    int idles = 0;
    watch.server.reply([&](const ScriptedIMAPPeer::Command &command) -> QByteArray {
        if (command.name == "DONE")
            return idleTag + " OK idle done\r\n";
        idles += command.name == "IDLE";
        return loginSelectIdle(command, &idleTag);
    });
    watch.start();
    ASSERT_TRUE(waitUntil([&] { return idles == 3; }));
    EXPECT_EQ(watch.changes, 0);
    EXPECT_EQ(watch.server.connections(), 1);
}

TEST(ICloudWatcherScripted, StopDuringAPauseEndsTheLoop)
{
    ScriptedWatch watch;
    watch.server.greet([](int) { return ScriptedIMAPPeer::hangUp(); });
    watch.start();
    ASSERT_TRUE(waitUntil([&] { return watch.clock.pendingAlarms() == 1; }));
    watch.watcher->stop();
    ASSERT_TRUE(waitUntil([&] { return watch.clock.pendingAlarms() == 0; }));
    watch.clock.advance(3600s);
    drainEvents();
    EXPECT_EQ(watch.server.connections(), 1);
    ICloudWatcher idle(QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral("127.0.0.1"), 1, false);
    idle.stop(); // never started: nothing to do
}
