#include "Session.h"

QCoro::Task<> Session::loadInlineImages(MailSummary, MailDetails)
{
    co_return;
}
