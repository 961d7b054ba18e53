#include "Session.h"

Session::Folders Session::sources(const Folder &) const
{
    return {};
}

QSet<QString> Session::listKeys(const Folder &folder) const
{
    return {folder.entries};
}

QCoro::Task<Session::UnifiedList> Session::loadUnified(Folder)
{
    co_return UnifiedList{};
}
