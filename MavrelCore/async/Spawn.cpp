#include "async/Spawn.h"

#include "async/CancelToken.h"

#include <QPointer>
#include <QTimer>

namespace Async {
namespace {

QCoro::Task<> runLogged(TaskStart start, LogCategory category)
{
    try {
        co_await start();
    } catch (const CancelledError &) {
    } catch (const DescribedError &error) {
        qCWarning(category) << "task failed:" << error.description();
    } catch (const std::exception &error) {
        qCWarning(category) << "task failed:" << error.what();
    } catch (...) {
        qCWarning(category) << "task failed: unknown error";
    }
}

} // namespace

void spawn(TaskStart start, QObject *context, LogCategory category)
{
    auto run = [start = std::move(start), category]() mutable { runLogged(std::move(start), category); };
    if (context)
        QMetaObject::invokeMethod(context, std::move(run), Qt::QueuedConnection);
    else
        QTimer::singleShot(0, std::move(run));
}

} // namespace Async
