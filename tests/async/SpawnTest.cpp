#include "async/CancelToken.h"
#include "async/Spawn.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <QCoroTimer>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

TEST(Spawn, StartsOnlyOnceControlReturnsToTheEventLoop)
{
    QStringList order;
    Async::spawn([&]() -> QCoro::Task<> {
        order << QStringLiteral("task");
        co_return;
    });
    order << QStringLiteral("after spawn");
    ASSERT_TRUE(waitUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (QStringList{QStringLiteral("after spawn"), QStringLiteral("task")}));
}

TEST(Spawn, KeepsLambdaCapturesAliveAcrossAwaits)
{
    QString seen;
    {
        const QString text = QStringLiteral("captured");
        Async::spawn([text, &seen]() -> QCoro::Task<> {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(5);
            co_await timer;
            seen = text; // the capture must still be alive after the suspension
        });
    }
    ASSERT_TRUE(waitUntil([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen, QStringLiteral("captured"));
}

TEST(Spawn, LogsWhatTheTaskThrowsAndStaysQuietOnCancellation)
{
    LogCapture log;
    bool ran = false;
    Async::spawn([]() -> QCoro::Task<> {
        throw DescribedError(QStringLiteral("kapot"));
        co_return;
    });
    Async::spawn([&]() -> QCoro::Task<> {
        ran = true;
        throw CancelledError();
        co_return;
    });
    ASSERT_TRUE(waitUntil([&] { return ran; }));
    drainEvents();
    int failures = 0;
    for (const auto &line : log.lines()) {
        if (line.text.startsWith(QStringLiteral("task failed:")))
            ++failures;
    }
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(log.contains(QStringLiteral(MAVREL_BUNDLE_ID ".session"), QStringLiteral("task failed: \"kapot\"")));
}

TEST(Spawn, SkipsTheTaskWhenItsContextIsGoneBeforeItStarts)
{
    bool ran = false;
    auto *context = new QObject;
    Async::spawn(
        [&]() -> QCoro::Task<> {
            ran = true;
            co_return;
        },
        context);
    delete context;
    drainEvents();
    EXPECT_FALSE(ran);
}

TEST(CancelToken, CopiesShareTheFlagAndCallbacksRunOnce)
{
    CancelToken token;
    const CancelToken copy = token;
    int calls = 0;
    token.onCancel([&] { ++calls; });
    const quint64 removed = token.onCancel([&] { calls += 100; });
    token.removeCallback(removed);
    EXPECT_FALSE(copy.isCancelled());
    copy.cancel();
    copy.cancel();
    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(calls, 1);
    EXPECT_THROW(token.throwIfCancelled(), CancelledError);
    token.onCancel([&] { ++calls; }); // already cancelled: runs at once
    EXPECT_EQ(calls, 2);
}

TEST(CancelToken, NewestRequestCancelsTheOlderOne)
{
    NewestRequest requests;
    const CancelToken first = requests.begin();
    const CancelToken second = requests.begin();
    EXPECT_TRUE(first.isCancelled());
    EXPECT_FALSE(second.isCancelled());
    requests.cancel();
    EXPECT_TRUE(second.isCancelled());
}

} // namespace
