#include "async/Clock.h"

#include <QPointer>
#include <QTimer>
#include <ctime>
#include <mutex>
#include <set>

namespace {

Clock::Duration bootTime()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

class TimerAlarm;

// The live alarms of the system clock, so that a wake can find those that are overdue.
struct Registry {
    std::mutex mutex;
    std::set<TimerAlarm *> alarms;

    static Registry &shared()
    {
        static Registry registry;
        return registry;
    }
};

class TimerAlarm final : public Clock::Alarm {
public:
    TimerAlarm(Clock::Duration delay, std::function<void()> fire) : m_timer(new QTimer), m_deadline(bootTime() + delay)
    {
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(fire));
        m_timer->start(std::chrono::ceil<std::chrono::milliseconds>(delay));
        std::lock_guard lock(Registry::shared().mutex);
        Registry::shared().alarms.insert(this);
    }

    // The alarm may be dropped from inside its own timeout, so the timer goes later.
    ~TimerAlarm() override
    {
        {
            std::lock_guard lock(Registry::shared().mutex);
            Registry::shared().alarms.erase(this);
        }
        m_timer->stop();
        m_timer->deleteLater();
    }

    // Runs on the timer's own thread: a timer that has fired or was stopped meanwhile stays as
    // it is.
    void fireSoon(Clock::Duration now) const
    {
        if (now < m_deadline)
            return;
        QMetaObject::invokeMethod(m_timer, [timer = QPointer<QTimer>(m_timer)] {
            if (timer && timer->isActive())
                timer->start(0);
        }, Qt::QueuedConnection);
    }

private:
    QTimer *m_timer;
    Clock::Duration m_deadline;
};

class SystemClock final : public Clock {
public:
    Duration now() const override { return bootTime(); }

    std::unique_ptr<Alarm> schedule(Duration delay, std::function<void()> fire) override
    {
        return std::make_unique<TimerAlarm>(std::max(delay, Duration::zero()), std::move(fire));
    }

    void fireOverdue() override
    {
        const Duration at = bootTime();
        std::lock_guard lock(Registry::shared().mutex);
        for (const TimerAlarm *alarm : Registry::shared().alarms)
            alarm->fireSoon(at);
    }
};

} // namespace

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}
