#pragma once

#include <QString>
#include <optional>

// How well a command title matches what the user typed in the command palette.
namespace PaletteMatch {

// Higher is better; nothing when some word of the query does not match. Case and diacritics do
// not count ("É" matches "e"); for equal points the shorter title wins.
std::optional<int> score(const QString &query, const QString &title);

// The text without case and diacritics, as score() compares.
QString folded(const QString &text);

} // namespace PaletteMatch
