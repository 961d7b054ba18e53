#include "ui/SessionTask.h"

#include "async/Spawn.h"
#include "session/Session.h"

#include <QPointer>

namespace SessionTask {

void start(Session &session, QCoro::Task<> (Session::*operation)())
{
    const QPointer<Session> target(&session);
    Async::spawn([target, operation]() -> QCoro::Task<> {
        if (target)
            co_await (target.data()->*operation)();
    });
}

} // namespace SessionTask
