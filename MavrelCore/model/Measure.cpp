#include "model/Measure.h"

#include "support/Logging.h"

Measure::Measure(const char *name, Clock &clock)
    : m_name(name), m_clock(&clock), m_interval(SignpostInterval::begin(name)), m_start(clock.now())
{
}

qint64 Measure::milliseconds() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_clock->now() - m_start).count();
}

void Measure::lap(const QString &label) const
{
    qCInfo(logTiming, "%s %s: %lld ms", m_name, qUtf8Printable(label), static_cast<long long>(milliseconds()));
}

void Measure::end(const QString &label) const
{
    m_interval.end();
    lap(label);
}
