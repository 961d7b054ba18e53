#pragma once

#include <QCoroTask>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace Async {

// One result that any number of tasks await. Copies share it; it is settled once (later
// settles are ignored), and every waiter, earlier or later, gets the same value or error.
template<typename T>
class SharedResult {
public:
    SharedResult() : m_state(std::make_shared<State>()) {}

    bool isSettled() const { return m_state->settled; }

    void resolve(T value)
    {
        if (m_state->settled)
            return;
        m_state->value = std::move(value);
        settle();
    }

    void reject(std::exception_ptr error)
    {
        if (m_state->settled)
            return;
        m_state->error = error;
        settle();
    }

    // A copy of the value, or the error rethrown.
    QCoro::Task<T> wait() const
    {
        const auto state = m_state;
        if (!state->settled) {
            // A named awaiter: g++ 12 destroys a temporary in a co_await expression twice.
            Awaiter awaiter{state};
            co_await awaiter;
        }
        if (state->error)
            std::rethrow_exception(state->error);
        // Through a const reference: QCoro's return_value moves from a non-const lvalue, which
        // would empty the shared value for every later waiter.
        const T &value = *state->value;
        co_return value;
    }

private:
    struct State {
        bool settled = false;
        std::optional<T> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const { return state->settled; }
        void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
        void await_resume() const {}
    };

    void settle()
    {
        const auto state = m_state; // a waiter may drop this object while it runs
        state->settled = true;
        const auto waiters = std::exchange(state->waiters, {});
        for (auto waiter : waiters)
            waiter.resume();
    }

    std::shared_ptr<State> m_state;
};

// A void result: only completion or an error is shared.
struct Done {};

} // namespace Async
