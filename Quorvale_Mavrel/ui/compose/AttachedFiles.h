#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The private copies of the files attached in the compose window. Each file is copied into a
// folder of its own under the temporary folder, so equal names never collide and a file added
// twice gives two copies. The copies outlive the send; nobody but the user may read them, in a
// folder that every user can list.
namespace AttachedFiles {

// Copies the local file into a new "Mavrel-out-<UUID>" folder under `root` (made 0700) under
// its own name (made 0600 before any byte is written); the copy's URL, or none when the file
// cannot be read or written. A folder made for a failed copy stays.
std::optional<QUrl> copy(const QString &file, const QString &root);

} // namespace AttachedFiles
