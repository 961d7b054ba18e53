#include "async/Sleep.h"
#include "async/Spawn.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

struct Sleeper {
    bool woke = false;
    bool cancelled = false;

    void start(Clock::Duration delay, CancelToken token, Clock &clock)
    {
        Async::spawn([this, delay, token, &clock]() -> QCoro::Task<> {
            try {
                co_await Async::sleepFor(delay, token, clock);
                woke = true;
            } catch (const CancelledError &) {
                cancelled = true;
            }
        });
        drainEvents(); // let the task reach its sleep
    }
};

TEST(Sleep, WakesWhenTheVirtualClockPassesTheDelay)
{
    ManualClock clock;
    Sleeper sleeper;
    sleeper.start(10s, {}, clock);
    clock.advance(9999ms);
    EXPECT_FALSE(sleeper.woke);
    clock.advance(1ms);
    EXPECT_TRUE(sleeper.woke);
    EXPECT_EQ(clock.pendingAlarms(), 0);
}

TEST(Sleep, ACancelWakesTheSleeperAtOnceWithCancelledError)
{
    ManualClock clock;
    CancelToken token;
    Sleeper sleeper;
    sleeper.start(10s, token, clock);
    token.cancel();
    ASSERT_TRUE(waitUntil([&] { return sleeper.cancelled; }));
    EXPECT_FALSE(sleeper.woke);
    EXPECT_EQ(clock.pendingAlarms(), 0); // the alarm went with the sleep
}

TEST(Sleep, ACancelFromAnotherThreadResumesOnTheSleepersThread)
{
    ManualClock clock;
    CancelToken token;
    Sleeper sleeper;
    sleeper.start(1h, token, clock);
    std::thread([token] { token.cancel(); }).join();
    ASSERT_TRUE(waitUntil([&] { return sleeper.cancelled; }));
}

TEST(Sleep, AnAlreadyCancelledTokenThrowsWithoutSleeping)
{
    CancelToken token;
    token.cancel();
    EXPECT_THROW(runTask(Async::sleepFor(1h, token)), CancelledError);
}

TEST(Sleep, TheRealClockNeverWakesEarly)
{
    // A coarse timer may fire up to 5% early; the sleep must not.
    QElapsedTimer elapsed;
    elapsed.start();
    runTask(Async::sleepFor(200ms));
    EXPECT_GE(elapsed.elapsed(), 200);
}

} // namespace
