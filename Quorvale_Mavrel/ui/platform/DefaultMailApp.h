#pragma once

#include <QString>

// Whether this program is the desktop's mail application: GIO's default handler of mailto URLs
// (as the desktop's "Open with" settings keep it in mimeapps.list), compared by desktop file id.
namespace DefaultMailApp {

// The installed desktop entry of the program.
QString desktopFileId();

// Whether the default mailto handler is the application of `desktopFile`; false when there is none.
bool isDefault(const QString &desktopFile = desktopFileId());

// Asks GIO to make the application of `desktopFile` the mailto handler; false when that entry
// is not installed or the choice could not be written.
bool makeDefault(const QString &desktopFile = desktopFileId());

} // namespace DefaultMailApp
