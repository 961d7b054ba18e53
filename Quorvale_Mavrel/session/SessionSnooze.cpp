#include "Session.h"

QCoro::Task<> Session::wakeSnoozed()
{
    co_return;
}
