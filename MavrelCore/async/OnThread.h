#pragma once

#include "support/DescribedError.h"

#include <QCoroTask>
#include <QObject>
#include <coroutine>
#include <exception>
#include <memory>
#include <type_traits>
#include <variant>

namespace Async {

// Thrown by onObjectThread() when the context object is gone before the work could start.
class ContextGoneError : public DescribedError {
public:
    ContextGoneError() : DescribedError(QStringLiteral("het doel van de taak bestaat niet meer")) {}
};

namespace detail {

template<typename R>
struct TaskResult {
    using Type = R;
    static constexpr bool isTask = false;
};
template<typename T>
struct TaskResult<QCoro::Task<T>> {
    using Type = T;
    static constexpr bool isTask = true;
};

// A QObject on the calling thread, deleted through its own event loop by whichever owner lets go
// last, so another thread may hold it and post to it safely.
std::shared_ptr<QObject> makeHome();

template<typename T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template<typename T>
using Outcome = std::variant<std::monostate, Stored<T>, std::exception_ptr>;

// Where the awaiting coroutine waits; touched only on the awaiting thread.
template<typename T>
struct HopState {
    std::coroutine_handle<> awaiting;
    Outcome<T> outcome;
};

// Sends an outcome home, where it resumes the awaiter.
template<typename T>
struct Delivery {
    std::shared_ptr<QObject> home;
    std::weak_ptr<HopState<T>> state;

    void operator()(Outcome<T> outcome) const
    {
        QMetaObject::invokeMethod(home.get(), [state = state, outcome = std::move(outcome)]() mutable {
            if (const auto held = state.lock()) {
                held->outcome = std::move(outcome);
                held->awaiting.resume();
            }
        }, Qt::QueuedConnection);
    }
};

template<typename Work, typename T>
QCoro::Task<> runAndDeliver(Work work, Delivery<T> deliver)
{
    Outcome<T> outcome;
    try {
        if constexpr (TaskResult<std::invoke_result_t<Work &>>::isTask) {
            if constexpr (std::is_void_v<T>) {
                co_await work();
                outcome.template emplace<1>();
            } else {
                outcome.template emplace<1>(co_await work());
            }
        } else if constexpr (std::is_void_v<T>) {
            work();
            outcome.template emplace<1>();
        } else {
            outcome.template emplace<1>(work());
        }
    } catch (...) {
        outcome = std::current_exception();
    }
    deliver(std::move(outcome));
}

// The job posted to the context's thread. Should the context vanish before the job runs, Qt
// drops the job unrun, and its destructor answers the awaiter with ContextGoneError instead.
template<typename Work, typename T>
class PostedWork {
public:
    PostedWork(Work work, Delivery<T> deliver) : m_work(std::move(work)), m_deliver(std::move(deliver)) {}
    PostedWork(PostedWork &&other) noexcept
        : m_work(std::move(other.m_work)), m_deliver(std::move(other.m_deliver)), m_pending(std::exchange(other.m_pending, false))
    {
    }
    PostedWork &operator=(PostedWork &&) = delete;
    ~PostedWork()
    {
        if (m_pending)
            m_deliver(std::make_exception_ptr(ContextGoneError()));
    }

    void operator()()
    {
        m_pending = false;
        runAndDeliver<Work, T>(std::move(m_work), m_deliver);
    }

private:
    Work m_work;
    Delivery<T> m_deliver;
    bool m_pending = true;
};

template<typename Work, typename T>
class HopAwaiter {
public:
    HopAwaiter(QObject *context, Work work) : m_context(context), m_work(std::move(work)) {}

    bool await_ready() const { return false; }

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        m_state->awaiting = awaiting;
        Delivery<T> deliver{makeHome(), m_state};
        PostedWork<Work, T> job(std::move(m_work), deliver);
        if (m_context)
            QMetaObject::invokeMethod(m_context, std::move(job), Qt::QueuedConnection);
        // Without a context the job is dropped here and answers with ContextGoneError.
    }

    T await_resume()
    {
        if (auto *error = std::get_if<std::exception_ptr>(&m_state->outcome))
            std::rethrow_exception(*error);
        if constexpr (!std::is_void_v<T>)
            return std::get<1>(std::move(m_state->outcome));
    }

private:
    QObject *m_context;
    Work m_work;
    std::shared_ptr<HopState<T>> m_state = std::make_shared<HopState<T>>();
};

} // namespace detail

// Runs `work` on the thread of `context`, through that thread's event loop, and resumes the
// awaiting coroutine on its own thread, through its own event loop, with the result or the
// error. `work` returns a value or a QCoro::Task (awaited there, so it may suspend on that
// thread). Neither thread blocks: a busy thread only delays the other. The awaiting thread
// needs a running event loop; an awaiter whose thread has ended is never resumed. `context` must
// be alive at the call (as for QMetaObject::invokeMethod); when it is null, or destroyed before
// the work starts, the await throws ContextGoneError.
template<typename Work>
auto onObjectThread(QObject *context, Work work)
    -> QCoro::Task<typename detail::TaskResult<std::invoke_result_t<Work &>>::Type>
{
    using T = typename detail::TaskResult<std::invoke_result_t<Work &>>::Type;
    // A named awaiter: g++ 12 may destroy a temporary awaiter in a co_await expression twice.
    detail::HopAwaiter<Work, T> hop(context, std::move(work));
    if constexpr (std::is_void_v<T>)
        co_await hop;
    else
        co_return co_await hop;
}

} // namespace Async
