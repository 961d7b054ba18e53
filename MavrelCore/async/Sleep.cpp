#include "async/Sleep.h"

#include <QPointer>
#include <coroutine>

namespace Async {
namespace {

// Whichever of the alarm and the cancel comes first resumes the sleeper, exactly once.
struct SleepState {
    std::coroutine_handle<> sleeper;
    std::unique_ptr<Clock::Alarm> alarm;
    std::unique_ptr<QObject> context; // lives on the sleeper's thread; cancels hop through it
    CancelToken token;
    quint64 cancelId = 0;
    bool resumed = false;

    static void wake(const std::weak_ptr<SleepState> &weak)
    {
        const auto state = weak.lock();
        if (!state || state->resumed)
            return;
        state->resumed = true;
        state->token.removeCallback(state->cancelId);
        state->sleeper.resume();
    }
};

class SleepAwaiter {
public:
    SleepAwaiter(Clock::Duration delay, CancelToken token, Clock &clock) : m_delay(delay), m_token(std::move(token)), m_clock(clock) {}

    bool await_ready() const { return false; }

    void await_suspend(std::coroutine_handle<> sleeper)
    {
        m_state = std::make_shared<SleepState>();
        m_state->sleeper = sleeper;
        m_state->token = m_token;
        m_state->context = std::make_unique<QObject>();
        const std::weak_ptr<SleepState> weak = m_state;
        m_state->alarm = m_clock.schedule(m_delay, [weak] { SleepState::wake(weak); });
        QPointer<QObject> context = m_state->context.get();
        m_state->cancelId = m_token.onCancel([weak, context] {
            if (context)
                QMetaObject::invokeMethod(context, [weak] { SleepState::wake(weak); }, Qt::QueuedConnection);
        });
    }

    void await_resume()
    {
        m_state.reset();
        m_token.throwIfCancelled();
    }

private:
    Clock::Duration m_delay;
    CancelToken m_token;
    Clock &m_clock;
    std::shared_ptr<SleepState> m_state;
};

} // namespace

QCoro::Task<> sleepFor(Clock::Duration delay, CancelToken token, Clock &clock)
{
    token.throwIfCancelled();
    // A named awaiter: it owns the token, and g++ 12 mishandles some owning temporaries of a
    // co_await expression.
    SleepAwaiter sleep(delay, token, clock);
    co_await sleep;
}

} // namespace Async
