#pragma once

#include "ui/palette/PaletteCommand.h"

#include <QList>
#include <functional>

class Session;

// Every command that makes sense for the session's state at this moment, in table order: the
// fixed commands whose condition holds, one "Ga naar" per folder, one "Verplaats naar" per
// move target. Nothing is cached: each call reads the session anew.
namespace PaletteCommands {

QList<PaletteCommand> make(Session &session, const std::function<void()> &openSettings);

// The search over all mail for the trimmed query; never ranked and never remembered.
PaletteCommand search(Session &session, const QString &trimmed);

inline const QString searchId = QStringLiteral("search");
inline const QString movePrefix = QStringLiteral("move/");

} // namespace PaletteCommands
