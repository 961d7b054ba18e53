#include "async/SerialExecutor.h"
#include "async/TaskGroup.h"
#include "support/DescribedError.h"
#include "support/RunTask.h"

#include <QThread>
#include <gtest/gtest.h>
#include <mutex>
#include <set>

namespace {

TEST(SerialExecutor, RunsJobsOneAtATimeInOrderOnOneWorkerThread)
{
    SerialExecutor executor;
    std::mutex mutex;
    QList<int> order;
    std::set<QThread *> threads;
    int running = 0, mostAtOnce = 0;

    std::vector<QCoro::Task<int>> jobs;
    for (int i = 0; i < 20; ++i) {
        jobs.push_back(executor.run([&, i] {
            {
                std::lock_guard lock(mutex);
                mostAtOnce = std::max(mostAtOnce, ++running);
                threads.insert(QThread::currentThread());
            }
            QThread::usleep(500);
            std::lock_guard lock(mutex);
            --running;
            order << i;
            return i * i;
        }));
    }
    const QList<int> results = runTask(Async::whenAll(std::move(jobs)));

    EXPECT_EQ(mostAtOnce, 1);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), QThread::currentThread());
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(order[i], i);
        EXPECT_EQ(results[i], i * i);
    }
}

TEST(SerialExecutor, ResumesTheAwaiterOnItsOwnThread)
{
    SerialExecutor executor;
    QThread *resumedOn = nullptr;
    runTask([&]() -> QCoro::Task<> {
        co_await executor.run([] {});
        resumedOn = QThread::currentThread();
    }());
    EXPECT_EQ(resumedOn, QThread::currentThread());
}

TEST(SerialExecutor, RethrowsWhatAJobThrowsToItsAwaiter)
{
    SerialExecutor executor;
    try {
        runTask(executor.run([]() -> int { throw DescribedError(QStringLiteral("schijf vol")); }));
        FAIL() << "no exception";
    } catch (const DescribedError &error) {
        EXPECT_EQ(error.description(), QStringLiteral("schijf vol"));
    }
    EXPECT_EQ(runTask(executor.run([] { return 7; })), 7); // the worker survives
}

} // namespace
