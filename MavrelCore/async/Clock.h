#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

// A monotonic clock with alarms, injectable so that tests advance time instead of sleeping.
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

    // The real clock: a steady clock, and precise Qt timers (a coarse timer may fire 5% early).
    static Clock &system();
};
