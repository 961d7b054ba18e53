#pragma once

#include <QString>
#include <functional>
#include <optional>

// One entry of the command palette. The shortcut is display text only: the palette binds no key.
struct PaletteCommand {
    QString id; // stable: the key of the recents and of the list selection
    QString title;
    std::optional<QString> subtitle; // the account or folder group
    QString icon; // a symbol name of Icons::symbol()
    std::optional<QString> shortcut;
    std::function<void()> run;
};
