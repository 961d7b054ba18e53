#pragma once

#include <QString>

// The Finder-like order of names: case-insensitive, digits compared by value, in the user's
// locale; on a machine whose locale is C or POSIX, in Dutch (Qt's C collator ignores numeric
// mode and would put "Map 10" before "Map 2").
namespace NaturalOrder {

// Negative when a comes first, zero when they compare as the same, positive otherwise.
int compare(const QString &a, const QString &b);

} // namespace NaturalOrder
