#include "Session.h"

void Session::openCache()
{
}

void Session::saveCache()
{
}

void Session::scheduleCacheSave()
{
}

void Session::updateBadge()
{
}

void Session::adjustUnread(const MailSummary &, qint64, const std::optional<Folder> &)
{
}

qint64 Session::unreadCount(const Folder &) const
{
    return 0;
}
