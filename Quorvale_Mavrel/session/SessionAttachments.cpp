#include "Session.h"

QCoro::Task<> Session::prepareAttachmentsTask(MailSummary)
{
    co_return;
}

QCoro::Task<bool> Session::waitUntilReady(MailSummary)
{
    co_return false;
}
