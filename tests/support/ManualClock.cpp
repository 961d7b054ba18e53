#include "support/ManualClock.h"

namespace {

class ManualAlarm final : public Clock::Alarm {
public:
    using Alarms = std::map<std::pair<Clock::Duration, quint64>, std::function<void()>>;
    ManualAlarm(std::weak_ptr<Alarms> alarms, Alarms::key_type key) : m_alarms(std::move(alarms)), m_key(key) {}
    ~ManualAlarm() override
    {
        if (auto alarms = m_alarms.lock())
            alarms->erase(m_key);
    }

private:
    std::weak_ptr<Alarms> m_alarms;
    Alarms::key_type m_key;
};

} // namespace

std::unique_ptr<Clock::Alarm> ManualClock::schedule(Duration delay, std::function<void()> fire)
{
    const Key key{m_now + std::max(delay, Duration::zero()), m_nextOrder++};
    m_alarms->emplace(key, std::move(fire));
    return std::make_unique<ManualAlarm>(m_alarms, key);
}

void ManualClock::advance(Duration by)
{
    const Duration target = m_now + by;
    while (!m_alarms->empty() && m_alarms->begin()->first.first <= target) {
        auto due = m_alarms->extract(m_alarms->begin());
        m_now = due.key().first;
        due.mapped()();
    }
    m_now = target;
}
