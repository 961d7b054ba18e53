#include "Session.h"

void Session::setUnread(bool, const Mails &)
{
}

bool Session::canCompose() const
{
    return false;
}

bool Session::canActOnSelection() const
{
    return false;
}

Session::Folders Session::moveTargets() const
{
    return {};
}

QCoro::Task<> Session::openMailLink(Id)
{
    co_return;
}
