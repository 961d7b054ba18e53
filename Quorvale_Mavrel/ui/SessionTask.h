#pragma once

#include <QCoroTask>

class Session;

// Starts one session operation as its own task, as a button or key does: the view returns at
// once and never waits for it; nothing runs when the session is gone by then.
namespace SessionTask {

void start(Session &session, QCoro::Task<> (Session::*operation)());

} // namespace SessionTask
