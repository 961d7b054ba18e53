#pragma once

#include "model/PaletteRecents.h"
#include "ui/palette/PaletteCommand.h"

#include <QList>

// Filters the commands by the typed text and orders them by match and recency.
namespace PaletteRanking {

// The commands whose title matches `query` (as typed), best first: each ranks by its match plus
// a bonus of 8 down to 1 for the recents, weighed 1000 while nothing is typed and 300 once
// something is. Equal ranks keep the commands' order. In moves-only mode only the moves count.
QList<PaletteCommand> rank(QList<PaletteCommand> commands, const QString &query, const PaletteRecents &recents, bool movesOnly);

} // namespace PaletteRanking
