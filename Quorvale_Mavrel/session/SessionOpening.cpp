#include "Session.h"

QCoro::Task<> Session::openSelectedMail()
{
    co_return;
}

QCoro::Task<> Session::store(MailDetails, MailSummary)
{
    co_return;
}

void Session::updatePreview(const Id &, const std::optional<QString> &)
{
}

void Session::mailShown()
{
}
