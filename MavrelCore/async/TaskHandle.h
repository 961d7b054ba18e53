#pragma once

#include "async/CancelToken.h"
#include "async/SharedResult.h"
#include "async/Spawn.h"

#include <QCoroTask>
#include <functional>
#include <memory>

namespace Async {

// A started task that its owner can cancel and that others can await. Copies share the task and
// compare equal by identity. The body gets the handle's token and checks it after every await.
class TaskHandle {
public:
    using Body = std::function<QCoro::Task<>(CancelToken)>;

    // Starts `body` as spawn() does: once control returns to the event loop, on the context's
    // thread, with what it throws logged.
    static TaskHandle start(Body body, QObject *context = nullptr, LogCategory category = logSession);

    void cancel() const;
    bool isCancelled() const;
    bool isFinished() const;
    CancelToken token() const;

    // Settled once the body has ended, however it ended (also when it never started because the
    // context was gone).
    SharedResult<Done> finished() const;
    // Waits for the end of the body; never throws.
    QCoro::Task<> wait() const;

    bool operator==(const TaskHandle &other) const { return m_state == other.m_state; }

private:
    struct State;
    explicit TaskHandle(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    std::shared_ptr<State> m_state;
};

} // namespace Async
