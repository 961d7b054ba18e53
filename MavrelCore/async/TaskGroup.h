#pragma once

#include <QCoroTask>
#include <QList>
#include <exception>
#include <vector>

namespace Async {

// Waits until every task of the group has ended. The tasks already run side by side (a task
// runs from its creation); the results come in the order of the tasks. When any failed, the
// first failure in that order is thrown, but only after all have ended.
template<typename T>
QCoro::Task<QList<T>> whenAll(std::vector<QCoro::Task<T>> tasks)
{
    QList<T> results;
    results.reserve(qsizetype(tasks.size()));
    std::exception_ptr firstError;
    for (auto &task : tasks) {
        try {
            results.append(co_await task);
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    if (firstError)
        std::rethrow_exception(firstError);
    co_return results;
}

QCoro::Task<> whenAll(std::vector<QCoro::Task<>> tasks);

} // namespace Async
