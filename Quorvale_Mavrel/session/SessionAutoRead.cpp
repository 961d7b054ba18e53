#include "Session.h"

QCoro::Task<> Session::autoMarkReadTask(MailSummary)
{
    co_return;
}
