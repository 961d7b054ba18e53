#pragma once

#include <QUrl>

// The self-update item: it only opens the release page in the browser, so nothing is ever
// downloaded or run by the program itself. The page and the maker's site are build settings.
class Updater {
public:

    void checkForUpdates() const;
    void openMakerSite() const;

    static QUrl releasePage();
    static QUrl makerSite();
    static QString makerTitle();
};
