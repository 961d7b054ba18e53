#pragma once

#include "support/ManualClock.h"
#include "support/RunTask.h"

#include <QCoroTask>
#include <chrono>
#include <stdexcept>

// Runs a task whose waits sleep on a manual clock: lets events run and moves time on in small
// steps whenever the task sleeps, until it ends; then returns its result or rethrows its error.
template<typename T>
T runTicking(QCoro::Task<T> task, ManualClock &clock, Clock::Duration step = std::chrono::milliseconds(10))
{
    for (int turn = 0; turn < 100000 && !task.isReady(); ++turn) {
        drainEvents();
        if (!task.isReady() && clock.pendingAlarms() > 0)
            clock.advance(step);
    }
    if (!task.isReady())
        throw std::runtime_error("the task did not end");
    return runTask(std::move(task));
}

inline double seconds(Clock::Duration duration)
{
    return std::chrono::duration<double>(duration).count();
}
