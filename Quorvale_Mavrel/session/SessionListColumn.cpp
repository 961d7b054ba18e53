#include "Session.h"

bool Session::hasFeedFolder() const
{
    const auto isFeed = [](const Folder &folder) { return folder.isFeed(); };
    if (std::any_of(m_folders.cbegin(), m_folders.cend(), isFeed))
        return true;
    for (const auto &folders : m_icloudFolders)
        if (std::any_of(folders.cbegin(), folders.cend(), isFeed))
            return true;
    return false;
}

void Session::selectNextUnreadNewsletter()
{
}

void Session::alwaysToFeed()
{
}
