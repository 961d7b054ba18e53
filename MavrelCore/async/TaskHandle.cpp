#include "async/TaskHandle.h"

namespace Async {

struct TaskHandle::State {
    CancelToken token;
    SharedResult<Done> finished;
};

namespace {

// Settles the result when the run ends, whether by return, throw or never starting.
class SettleOnExit {
public:
    explicit SettleOnExit(SharedResult<Done> finished) : m_finished(std::move(finished)) {}
    SettleOnExit(const SettleOnExit &) = delete;
    SettleOnExit &operator=(const SettleOnExit &) = delete;
    ~SettleOnExit() { m_finished.resolve({}); }

private:
    SharedResult<Done> m_finished;
};

QCoro::Task<> runBody(TaskHandle::Body body, CancelToken token, [[maybe_unused]] std::shared_ptr<SettleOnExit> settle)
{
    co_await body(token);
}

} // namespace

TaskHandle TaskHandle::start(Body body, QObject *context, LogCategory category)
{
    auto state = std::make_shared<State>();
    auto settle = std::make_shared<SettleOnExit>(state->finished);
    spawn([body = std::move(body), token = state->token, settle = std::move(settle)]() mutable {
        return runBody(std::move(body), token, std::move(settle));
    }, context, category);
    return TaskHandle(std::move(state));
}

void TaskHandle::cancel() const
{
    m_state->token.cancel();
}

bool TaskHandle::isCancelled() const
{
    return m_state->token.isCancelled();
}

bool TaskHandle::isFinished() const
{
    return m_state->finished.isSettled();
}

CancelToken TaskHandle::token() const
{
    return m_state->token;
}

SharedResult<Done> TaskHandle::finished() const
{
    return m_state->finished;
}

QCoro::Task<> TaskHandle::wait() const
{
    const SharedResult<Done> finished = m_state->finished;
    co_await finished.wait();
}

} // namespace Async
