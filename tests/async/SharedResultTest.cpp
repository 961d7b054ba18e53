#include "async/SharedResult.h"
#include "async/Sleep.h"
#include "async/TaskGroup.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QCoro::Task<> collect(Async::SharedResult<QString> result, QStringList &into)
{
    try {
        into << co_await result.wait();
    } catch (const DescribedError &error) {
        into << QStringLiteral("error: ") + error.description();
    }
}

TEST(SharedResult, EveryWaiterEarlierOrLaterGetsTheSameValue)
{
    Async::SharedResult<QString> result;
    QStringList seen;
    auto first = collect(result, seen);
    auto second = collect(result, seen);
    EXPECT_TRUE(seen.isEmpty());
    result.resolve(QStringLiteral("klaar"));
    result.resolve(QStringLiteral("later")); // settled once
    runTask(collect(result, seen));
    EXPECT_EQ(seen, QStringList(3, QStringLiteral("klaar")));
}

TEST(SharedResult, AnErrorReachesEveryWaiter)
{
    Async::SharedResult<QString> result;
    QStringList seen;
    auto waiter = collect(result, seen);
    result.reject(std::make_exception_ptr(DescribedError(QStringLiteral("mis"))));
    runTask(collect(result, seen));
    EXPECT_EQ(seen, QStringList(2, QStringLiteral("error: mis")));
}

QCoro::Task<int> valueAfter(Clock::Duration delay, int value, ManualClock &clock)
{
    co_await Async::sleepFor(delay, {}, clock);
    co_return value;
}

QCoro::Task<int> failAfter(Clock::Duration delay, QString text, ManualClock &clock)
{
    co_await Async::sleepFor(delay, {}, clock);
    throw DescribedError(text);
}

TEST(TaskGroup, GivesResultsInTaskOrderWhateverOrderTheyFinish)
{
    ManualClock clock;
    std::vector<QCoro::Task<int>> tasks;
    tasks.push_back(valueAfter(3s, 1, clock));
    tasks.push_back(valueAfter(1s, 2, clock));
    QList<int> results;
    bool done = false;
    auto group = [&]() -> QCoro::Task<> {
        results = co_await Async::whenAll(std::move(tasks));
        done = true;
    }();
    clock.advance(2s);
    EXPECT_FALSE(done);
    clock.advance(1s);
    EXPECT_TRUE(done);
    EXPECT_EQ(results, (QList<int>{1, 2}));
}

TEST(TaskGroup, ThrowsTheFirstFailureOnlyAfterAllHaveEnded)
{
    ManualClock clock;
    std::vector<QCoro::Task<int>> tasks;
    tasks.push_back(failAfter(1s, QStringLiteral("eerste"), clock));
    tasks.push_back(failAfter(2s, QStringLiteral("tweede"), clock));
    tasks.push_back(valueAfter(3s, 3, clock));
    QString error;
    auto group = [&]() -> QCoro::Task<> {
        try {
            co_await Async::whenAll(std::move(tasks));
        } catch (const DescribedError &e) {
            error = e.description();
        }
    }();
    clock.advance(2s);
    EXPECT_TRUE(error.isEmpty()); // the third is still running
    clock.advance(1s);
    EXPECT_EQ(error, QStringLiteral("eerste"));
}

} // namespace
