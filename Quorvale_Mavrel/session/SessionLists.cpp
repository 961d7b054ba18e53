#include "Session.h"

QCoro::Task<> Session::loadList()
{
    co_return;
}

void Session::finishLoad(const Folder &)
{
}

void Session::applyList(Mails, const Folder &, bool)
{
}

QHash<QString, Session::Mails> Session::byAccount(const Mails &)
{
    return {};
}

QCoro::Task<> Session::reloadAfterReconnect()
{
    co_return;
}
