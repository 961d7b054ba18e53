#pragma once

#include "support/ManualClock.h"
#include "support/RunTask.h"

#include <QCoroTask>
#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace detail {

// Takes the outcome of a finished task; awaiting it does not suspend.
template<typename T, typename Value>
QCoro::Task<> collect(QCoro::Task<T> task, std::optional<Value> *value, std::exception_ptr *error)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            value->emplace();
        } else {
            value->emplace(co_await task);
        }
    } catch (...) {
        *error = std::current_exception();
    }
}

} // namespace detail

// Runs a task whose waits sleep on a manual clock: lets events run and moves time on in small
// steps whenever the task sleeps, until it ends; then returns its result or rethrows its error.
// (QCoro::waitFor never returns from a task that throws.)
template<typename T>
T runTicking(QCoro::Task<T> task, ManualClock &clock, Clock::Duration step = std::chrono::milliseconds(10))
{
    for (int turn = 0; turn < 100000 && !task.isReady(); ++turn) {
        drainEvents();
        if (!task.isReady() && clock.pendingAlarms() > 0)
            clock.advance(step);
    }
    if (!task.isReady())
        throw std::runtime_error("the task did not end");
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Value> value;
    std::exception_ptr error;
    detail::collect(std::move(task), &value, &error);
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}

inline double seconds(Clock::Duration duration)
{
    return std::chrono::duration<double>(duration).count();
}
