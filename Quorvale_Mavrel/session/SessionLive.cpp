#include "Session.h"

void Session::apply(const LiveUpdate &)
{
}

QCoro::Task<> Session::insertLiveMail(Id, std::optional<Folder>)
{
    co_return;
}

void Session::insert(const MailSummary &, const Folder &)
{
}

QCoro::Task<> Session::announceNewMail(Id)
{
    co_return;
}

void Session::reloadList(bool)
{
}
