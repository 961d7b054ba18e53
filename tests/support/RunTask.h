#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <chrono>
#include <functional>

// Runs a task to its end on a nested event loop and returns its result (or rethrows).
template<typename T>
T runTask(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Spins the event loop until `condition` holds or `timeout` passes; true when it held.
inline bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    if (condition())
        return true;
    poll.start();
    loop.exec();
    return condition();
}

// Lets queued events run once.
inline void drainEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
