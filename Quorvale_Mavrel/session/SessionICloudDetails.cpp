#include "Session.h"

QCoro::Task<MailDetails> Session::icloudDetails(MailSummary, bool)
{
    co_return MailDetails{};
}
