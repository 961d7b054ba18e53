#pragma once

#include "model/Folder.h"

// The symbol of a folder in the sidebar: the newsletter folder's newspaper, the kind's own,
// the clock for the top-level snooze folder, else a plain folder.
QString folderSymbol(const Folder &folder);
