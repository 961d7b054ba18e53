#pragma once

#include "support/DescribedError.h"

#include <functional>
#include <memory>

// Thrown by an await that finds its token cancelled.
class CancelledError : public DescribedError {
public:
    CancelledError() : DescribedError(QStringLiteral("geannuleerd")) {}
};

// A shared flag that a task checks after every await. Copies share one flag; cancel() may be
// called from any thread and runs the registered callbacks once, on the cancelling thread.
class CancelToken {
public:
    CancelToken();

    void cancel() const;
    bool isCancelled() const;
    void throwIfCancelled() const; // throws CancelledError

    // Runs `callback` when the token is cancelled (at once when it already is). The returned
    // id removes it again.
    quint64 onCancel(std::function<void()> callback) const;
    void removeCallback(quint64 id) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// Where a newer request cancels the older task: each begin() cancels the previous token.
class NewestRequest {
public:
    CancelToken begin();
    void cancel();

private:
    CancelToken m_current;
};
