#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <exception>
#include <optional>
#include <functional>

namespace detail {
template<typename T>
struct TaskOutcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
};

template<typename T>
QCoro::Task<> settle(QCoro::Task<T> task, TaskOutcome<T> &outcome, QEventLoop &loop)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome.value = true;
        } else {
            outcome.value = co_await task;
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
    outcome.done = true;
    loop.quit();
}
} // namespace detail

// Runs a task to its end on a nested event loop and returns its result, or rethrows what it
// threw (QCoro::waitFor would lose the exception and wait for ever).
template<typename T>
T runTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    detail::TaskOutcome<T> outcome;
    auto runner = detail::settle(std::move(task), outcome, loop);
    if (!outcome.done)
        loop.exec();
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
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
