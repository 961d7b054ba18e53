#pragma once

#include "support/Logging.h"

#include <QCoroTask>
#include <QObject>
#include <functional>

namespace Async {

using TaskStart = std::function<QCoro::Task<>()>;
using LogCategory = const QLoggingCategory &(*)();

// Starts a task once control returns to the event loop (a plain coroutine would run at once up
// to its first await). The task lives until it ends; what it throws is caught and logged as
// "task failed: …", and a cancellation ends it silently. `start` is kept alive for the whole
// run, so a coroutine lambda's captures stay valid across its awaits. With a context, the task
// starts on the context's thread, and not at all when the context is gone by then.
void spawn(TaskStart start, QObject *context = nullptr, LogCategory category = logSession);

} // namespace Async
