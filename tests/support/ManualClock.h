#pragma once

#include "async/Clock.h"

#include <map>
#include <memory>

// A clock that stands still until the test advances it; due alarms fire in time order, at once,
// inside advance().
class ManualClock final : public Clock {
public:
    Duration now() const override { return m_now; }
    std::unique_ptr<Alarm> schedule(Duration delay, std::function<void()> fire) override;

    void advance(Duration by);
    qsizetype pendingAlarms() const { return qsizetype(m_alarms->size()); }

private:
    using Key = std::pair<Duration, quint64>; // deadline, then order of scheduling
    Duration m_now{};
    quint64 m_nextOrder = 0;
    std::shared_ptr<std::map<Key, std::function<void()>>> m_alarms = std::make_shared<std::map<Key, std::function<void()>>>();
};
