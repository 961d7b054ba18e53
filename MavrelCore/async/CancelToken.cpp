#include "async/CancelToken.h"

#include <map>
#include <mutex>

struct CancelToken::State {
    std::mutex mutex;
    bool cancelled = false;
    quint64 nextId = 1;
    std::map<quint64, std::function<void()>> callbacks;
};

CancelToken::CancelToken() : m_state(std::make_shared<State>()) {}

void CancelToken::cancel() const
{
    std::map<quint64, std::function<void()>> callbacks;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->cancelled)
            return;
        m_state->cancelled = true;
        callbacks.swap(m_state->callbacks);
    }
    for (auto &[id, callback] : callbacks)
        callback();
}

bool CancelToken::isCancelled() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->cancelled;
}

void CancelToken::throwIfCancelled() const
{
    if (isCancelled())
        throw CancelledError();
}

quint64 CancelToken::onCancel(std::function<void()> callback) const
{
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->cancelled) {
            const quint64 id = m_state->nextId++;
            m_state->callbacks.emplace(id, std::move(callback));
            return id;
        }
    }
    callback();
    return 0;
}

void CancelToken::removeCallback(quint64 id) const
{
    std::lock_guard lock(m_state->mutex);
    m_state->callbacks.erase(id);
}

CancelToken NewestRequest::begin()
{
    m_current.cancel();
    m_current = CancelToken();
    return m_current;
}

void NewestRequest::cancel()
{
    m_current.cancel();
}
