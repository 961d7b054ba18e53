#include "async/OnThread.h"

#include "Gate.h"
#include "async/Sleep.h"
#include "support/RunTask.h"

#include <QSemaphore>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>

namespace {

// The description of what the task threw ("" for none), so the cases compare error texts.
template<typename T>
QCoro::Task<QString> errorOf(QCoro::Task<T> task)
{
    try {
        co_await task;
    } catch (const DescribedError &error) {
        co_return error.description();
    }
    co_return QString();
}

const QString contextGone = Async::ContextGoneError().description();

// A worker thread with a running event loop and an object living on it.
class OnThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_thread.start();
        m_worker = new QObject;
        m_worker->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    }
    void TearDown() override
    {
        m_thread.quit();
        m_thread.wait();
    }

    QThread m_thread;
    QObject *m_worker = nullptr;
};

TEST_F(OnThreadTest, RunsOnTheContextsThreadAndResumesOnItsOwn)
{
    QThread *ranOn = nullptr;
    const int value = runTask([&]() -> QCoro::Task<int> {
        const int result = co_await Async::onObjectThread(m_worker, [&] {
            ranOn = QThread::currentThread();
            return 42;
        });
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        co_return result;
    }());
    EXPECT_EQ(value, 42);
    EXPECT_EQ(ranOn, &m_thread);
}

TEST_F(OnThreadTest, AwaitsATaskThatSuspendsOverThere)
{
    const QString text = runTask(Async::onObjectThread(m_worker, []() -> QCoro::Task<QString> {
        co_await Async::sleepFor(std::chrono::milliseconds(1));
        co_return QStringLiteral("klaar");
    }));
    EXPECT_EQ(text, QStringLiteral("klaar"));
}

TEST_F(OnThreadTest, RethrowsTheWorksErrorToTheAwaiter)
{
    EXPECT_EQ(runTask(errorOf(Async::onObjectThread(m_worker, []() -> QCoro::Task<> {
        co_await Async::sleepFor(std::chrono::milliseconds(1));
        throw DescribedError(QStringLiteral("mis"));
    }))), QStringLiteral("mis"));
}

TEST_F(OnThreadTest, ContextGoneBeforeTheWorkStartsIsAnError)
{
    EXPECT_EQ(runTask(errorOf(Async::onObjectThread(nullptr, [] { return 1; }))), contextGone);

    // The context dies on its thread before the posted work gets its turn: the worker is held
    // until the work is posted behind the deletion.
    auto *doomed = new QObject;
    doomed->moveToThread(&m_thread);
    QSemaphore hold;
    QMetaObject::invokeMethod(m_worker, [&hold, doomed] {
        hold.acquire();
        delete doomed;
    }, Qt::QueuedConnection);
    bool ran = false;
    auto hop = Async::onObjectThread(doomed, [&] { ran = true; });
    hold.release();
    EXPECT_EQ(runTask(errorOf(std::move(hop))), contextGone);
    EXPECT_FALSE(ran);
}

// The feed server's case: a coroutine on a worker thread hops to the GUI thread, waits there
// for the GUI's own work, and comes back, while neither thread ever blocks.
TEST_F(OnThreadTest, WorkerAwaitsTheGuiThreadWithoutBlockingEither)
{
    QObject gui;
    Gate gate;
    std::atomic<QThread *> resumedOn = nullptr;
    std::atomic_bool waiting = false;

    QMetaObject::invokeMethod(m_worker, [&] {
        [](QObject *gui, Gate *gate, std::atomic_bool *waiting, std::atomic<QThread *> *resumedOn) -> QCoro::Task<> {
            co_await Async::onObjectThread(gui, [gate, waiting]() -> QCoro::Task<> {
                *waiting = true;
                co_await gate->wait();
            });
            *resumedOn = QThread::currentThread();
        }(&gui, &gate, &waiting, &resumedOn);
    }, Qt::QueuedConnection);

    ASSERT_TRUE(waitUntil([&] { return waiting.load(); }));
    std::atomic_bool workerAnswers = false;
    QMetaObject::invokeMethod(m_worker, [&] { workerAnswers = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(waitUntil([&] { return workerAnswers.load(); })) << "the worker thread is blocked";
    EXPECT_EQ(resumedOn.load(), nullptr);

    gate.open();
    ASSERT_TRUE(waitUntil([&] { return resumedOn.load() != nullptr; }));
    EXPECT_EQ(resumedOn.load(), &m_thread);
}

} // namespace
