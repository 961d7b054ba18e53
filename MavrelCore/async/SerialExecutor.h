#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <type_traits>
#include <variant>

// Runs work one job at a time, in submission order, on one worker thread of its own, and lets
// the submitting thread await the result without blocking its event loop. What a job throws is
// rethrown to its awaiter.
class SerialExecutor {
public:
    SerialExecutor()
    {
        m_pool.setMaxThreadCount(1);
        m_pool.setExpiryTimeout(-1); // keep the one worker for the executor's life
    }

    // Lets queued jobs finish before the worker goes.
    ~SerialExecutor() { m_pool.waitForDone(); }

    SerialExecutor(const SerialExecutor &) = delete;
    SerialExecutor &operator=(const SerialExecutor &) = delete;

    template<typename Work>
    auto run(Work work) -> QCoro::Task<std::invoke_result_t<Work>>
    {
        using Result = std::invoke_result_t<Work>;
        using Stored = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;
        using Outcome = std::variant<Stored, std::exception_ptr>;

        auto job = [work = std::move(work)]() mutable -> Outcome {
            try {
                if constexpr (std::is_void_v<Result>) {
                    work();
                    return Stored{};
                } else {
                    return work();
                }
            } catch (...) {
                return std::current_exception();
            }
        };
        // Named, not a temporary of the co_await expression: g++ 12 destroys such a temporary
        // twice, and with it everything the work captured.
        QFuture<Outcome> future = QtConcurrent::run(&m_pool, std::move(job));
        auto outcome = co_await future;
        if (auto *error = std::get_if<std::exception_ptr>(&outcome))
            std::rethrow_exception(*error);
        if constexpr (!std::is_void_v<Result>)
            co_return std::get<Stored>(std::move(outcome));
    }

private:
    QThreadPool m_pool;
};
