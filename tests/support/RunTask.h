#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace RunTaskDetail {

// QCoro::waitFor never returns when the task throws, so the error is caught inside a task.
template<typename T>
QCoro::Task<std::optional<T>> settle(QCoro::Task<T> task, std::exception_ptr *error)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    co_return std::nullopt;
}

inline QCoro::Task<> settle(QCoro::Task<> task, std::exception_ptr *error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
}

} // namespace RunTaskDetail

// Runs a task to its end on a nested event loop and returns its result (or rethrows).
template<typename T>
T runTask(QCoro::Task<T> task)
{
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(RunTaskDetail::settle(std::move(task), &error));
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result = QCoro::waitFor(RunTaskDetail::settle(std::move(task), &error));
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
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
