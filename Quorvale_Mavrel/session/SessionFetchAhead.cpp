#include "Session.h"

void Session::scheduleFetchAhead()
{
}

Session::Mails Session::fetchAheadCandidates() const
{
    return {};
}

QCoro::Task<> Session::prefetchInChunks(Mails, int, CancelToken)
{
    co_return;
}

QCoro::Task<bool> Session::prefetch(MailSummary, CancelToken)
{
    co_return false;
}
