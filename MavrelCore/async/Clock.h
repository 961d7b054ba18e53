#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

// A monotonic clock with alarms, injectable so that tests advance time instead of sleeping. Time
// goes on while the machine sleeps, as it does for the user.
class Clock {
public:
    using Duration = std::chrono::nanoseconds;

    // A pending alarm; destroying it stops it.
    class Alarm {
    public:
        virtual ~Alarm() = default;
    };

    virtual ~Clock() = default;

    // Time since an arbitrary fixed origin.
    virtual Duration now() const = 0;

    // Calls `fire` once on the calling thread's event loop after `delay`, unless the alarm is
    // destroyed first.
    virtual std::unique_ptr<Alarm> schedule(Duration delay, std::function<void()> fire) = 0;

    // Fires at once every alarm whose time passed while the machine slept; call after a wake.
    virtual void fireOverdue() {}

    // The real clock: the boot-time clock, which counts a suspend, and precise Qt timers (a
    // coarse timer may fire 5% early). Qt's timers stop during a suspend, so after a wake its
    // alarms wait for fireOverdue().
    static Clock &system();
};
