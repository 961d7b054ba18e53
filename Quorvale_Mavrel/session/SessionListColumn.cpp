#include "Session.h"

void Session::searchTextEdited()
{
}

QCoro::Task<> Session::extendSearchIndex()
{
    co_return;
}
