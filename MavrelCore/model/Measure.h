#pragma once

#include "async/Clock.h"
#include "model/Signpost.h"

// Times a named piece of work: a signpost interval from creation to end(), and a log line
// "<name> <label>: <ms> ms" in the "timing" category for every lap and the end.
class Measure {
public:
    // `name` must live for the whole run (a literal).
    explicit Measure(const char *name, Clock &clock = Clock::system());

    // Whole milliseconds since the start, the fraction dropped.
    qint64 milliseconds() const;

    void lap(const QString &label) const;
    void end(const QString &label) const;

    const char *name() const { return m_name; }

private:
    const char *m_name;
    Clock *m_clock;
    SignpostInterval m_interval;
    Clock::Duration m_start;
};
