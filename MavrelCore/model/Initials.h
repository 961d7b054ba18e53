#pragma once

#include <QString>

// A sender's avatar: its initials and the index of its colour.
namespace Initials {

// The first and last initial of the name's words (particles such as "van" skipped), upper-cased;
// the address's first letter when the name has none; "?" when neither has a letter.
QString of(const QString &name, const QString &address);

// A stable colour index from 0 to count - 1 (FNV-1a of the lower-cased key). count must be at
// least 1; release builds give 0 for 0.
quint32 colorIndex(const QString &key, quint32 count);

} // namespace Initials
