#pragma once

#include "async/CancelToken.h"
#include "async/Clock.h"

#include <QCoroTask>

namespace Async {

// Suspends for `delay` on `clock`. Throws CancelledError when the token is cancelled before or
// during the sleep; a cancel wakes the sleeper at once (through its thread's event loop).
QCoro::Task<> sleepFor(Clock::Duration delay, CancelToken token = {}, Clock &clock = Clock::system());

} // namespace Async
