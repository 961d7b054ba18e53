#include "async/Sleep.h"
#include "async/TaskHandle.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"

#include <QObject>
#include <chrono>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using Async::TaskHandle;

TEST(TaskHandle, EndsAfterItsBodyAndCanBeAwaitedByAnyone)
{
    ManualClock clock;
    bool ended = false;
    const TaskHandle task = TaskHandle::start([&](CancelToken token) -> QCoro::Task<> {
        co_await Async::sleepFor(1s, token, clock);
        ended = true;
    });
    drainEvents();
    EXPECT_FALSE(task.isFinished());
    clock.advance(1s);
    runTask(task.wait());
    EXPECT_TRUE(ended);
    EXPECT_TRUE(task.isFinished());
    runTask(task.wait()); // a later waiter finds it finished
}

TEST(TaskHandle, CancelEndsTheBodyAtItsNextAwait)
{
    ManualClock clock;
    bool ranOn = false;
    const TaskHandle task = TaskHandle::start([&](CancelToken token) -> QCoro::Task<> {
        co_await Async::sleepFor(1h, token, clock);
        ranOn = true;
    });
    drainEvents();
    task.cancel();
    runTask(task.wait());
    EXPECT_TRUE(task.isCancelled());
    EXPECT_FALSE(ranOn);
}

TEST(TaskHandle, CopiesShareOneTaskAndCompareByIdentity)
{
    const auto body = [](CancelToken) -> QCoro::Task<> { co_return; };
    const TaskHandle first = TaskHandle::start(body);
    const TaskHandle copy = first;
    const TaskHandle other = TaskHandle::start(body);
    EXPECT_TRUE(first == copy);
    EXPECT_FALSE(first == other);
    copy.cancel();
    EXPECT_TRUE(first.isCancelled());
    runTask(first.wait());
    runTask(other.wait());
}

TEST(TaskHandle, AContextGoneBeforeTheStartStillFinishes)
{
    bool ran = false;
    auto context = std::make_unique<QObject>();
    const TaskHandle task = TaskHandle::start([&](CancelToken) -> QCoro::Task<> {
        ran = true;
        co_return;
    }, context.get());
    context.reset();
    runTask(task.wait());
    EXPECT_FALSE(ran);
    EXPECT_TRUE(task.isFinished());
}

} // namespace
