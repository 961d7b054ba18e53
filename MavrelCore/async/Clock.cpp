#include "async/Clock.h"

#include <QTimer>

namespace {

class TimerAlarm final : public Clock::Alarm {
public:
    TimerAlarm(Clock::Duration delay, std::function<void()> fire) : m_timer(new QTimer)
    {
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(fire));
        m_timer->start(std::chrono::ceil<std::chrono::milliseconds>(delay));
    }

    // The alarm may be dropped from inside its own timeout, so the timer goes later.
    ~TimerAlarm() override
    {
        m_timer->stop();
        m_timer->deleteLater();
    }

private:
    QTimer *m_timer;
};

class SystemClock final : public Clock {
public:
    Duration now() const override { return std::chrono::steady_clock::now().time_since_epoch(); }

    std::unique_ptr<Alarm> schedule(Duration delay, std::function<void()> fire) override
    {
        return std::make_unique<TimerAlarm>(std::max(delay, Duration::zero()), std::move(fire));
    }
};

} // namespace

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}
