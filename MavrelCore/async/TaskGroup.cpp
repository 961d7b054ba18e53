#include "async/TaskGroup.h"

namespace Async {

QCoro::Task<> whenAll(std::vector<QCoro::Task<>> tasks)
{
    std::exception_ptr firstError;
    for (auto &task : tasks) {
        try {
            co_await task;
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    if (firstError)
        std::rethrow_exception(firstError);
}

} // namespace Async
