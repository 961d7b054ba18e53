#include "async/SharedResult.h"
#include "async/Sleep.h"
#include "async/TaskGroup.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"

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
    const CancelToken uncancelled; // named: g++ 12 mishandles some temporaries of a co_await expression
    co_await Async::sleepFor(delay, uncancelled, clock);
    co_return value;
}

QCoro::Task<int> failAfter(Clock::Duration delay, QString text, ManualClock &clock)
{
    const CancelToken uncancelled;
    co_await Async::sleepFor(delay, uncancelled, clock);
    throw DescribedError(text);
}

// Free coroutines, not coroutine lambdas: a lambda called in place is gone at the end of its
// statement, while its coroutine still awaits the group and would then read freed captures.
QCoro::Task<> awaitResults(std::vector<QCoro::Task<int>> tasks, QList<int> &results, bool &done)
{
    results = co_await Async::whenAll(std::move(tasks));
    done = true;
}

QCoro::Task<> awaitFailure(std::vector<QCoro::Task<int>> tasks, QString &error)
{
    try {
        co_await Async::whenAll(std::move(tasks));
    } catch (const DescribedError &e) {
        error = e.description();
    }
}

TEST(TaskGroup, GivesResultsInTaskOrderWhateverOrderTheyFinish)
{
    ManualClock clock;
    std::vector<QCoro::Task<int>> tasks;
    tasks.push_back(valueAfter(3s, 1, clock));
    tasks.push_back(valueAfter(1s, 2, clock));
    QList<int> results;
    bool done = false;
    auto group = awaitResults(std::move(tasks), results, done);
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
    auto group = awaitFailure(std::move(tasks), error);
    clock.advance(2s);
    EXPECT_TRUE(error.isEmpty()); // the third is still running
    clock.advance(1s);
    EXPECT_EQ(error, QStringLiteral("eerste"));
}

} // namespace
