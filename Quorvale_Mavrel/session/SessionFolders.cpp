#include "Session.h"

QCoro::Task<> Session::loadFolders()
{
    co_return;
}

void Session::open(const QUrl &)
{
}

void Session::startFeedServer()
{
}

QCoro::Task<> Session::mergeDuplicateFolders()
{
    co_return;
}

void Session::showMovePalette()
{
}
