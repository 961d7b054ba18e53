#include "model/Signpost.h"

#include "support/Logging.h"

#include <atomic>

struct SignpostInterval::State {
    State(const char *name, quint64 id) : name(name), id(id) {}
    const char *name;
    quint64 id;
    std::atomic<bool> ended{false};
};

SignpostInterval SignpostInterval::begin(const char *name)
{
    static std::atomic<quint64> nextId{1};
    SignpostInterval interval;
    interval.m_state = std::make_shared<State>(name, nextId++);
    qCDebug(logTiming, "signpost begin %s #%llu", name, static_cast<unsigned long long>(interval.m_state->id));
    return interval;
}

void SignpostInterval::end() const
{
    if (m_state->ended.exchange(true)) {
        qCWarning(logTiming, "signpost %s #%llu ended twice", m_state->name, static_cast<unsigned long long>(m_state->id));
        return;
    }
    qCDebug(logTiming, "signpost end %s #%llu", m_state->name, static_cast<unsigned long long>(m_state->id));
}
