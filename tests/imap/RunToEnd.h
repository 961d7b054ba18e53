#pragma once

#include "support/RunTask.h"

#include <exception>
#include <optional>

// runTask() for tasks that may throw: QCoro 0.8's waitFor never returns from a task that throws,
// so the task is awaited inside one that catches, and the error is rethrown here.
namespace RunToEndDetail {

template<typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error)
{
    try {
        *result = co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
}

inline QCoro::Task<> capture(QCoro::Task<> task, std::exception_ptr *error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
}

} // namespace RunToEndDetail

template<typename T>
T runToEnd(QCoro::Task<T> task)
{
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        runTask(RunToEndDetail::capture(std::move(task), &error));
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        runTask(RunToEndDetail::capture(std::move(task), &result, &error));
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}
