#include "async/OnThread.h"

namespace Async::detail {

std::shared_ptr<QObject> makeHome()
{
    return std::shared_ptr<QObject>(new QObject, [](QObject *home) { home->deleteLater(); });
}

} // namespace Async::detail
