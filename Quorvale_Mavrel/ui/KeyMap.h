#pragma once

#include <QKeySequence>
#include <QString>

// The one table of the application's keyboard shortcuts. Keys are written as on a Mac keyboard
// and mapped once here: Command is Ctrl, Option is Alt, Control is Meta (Qt shows it as ⌃ on a
// Mac; Ctrl+Alt+T would be the desktop's terminal key), Delete is Backspace.
namespace KeyMap {

enum Modifier : int {
    command = 1,
    option = 2,
    control = 4,
    shift = 8,
};

// The Qt key sequence of a key with Mac modifiers (a combination of `Modifier`).
QKeySequence key(int modifiers, Qt::Key key);

// Every command with a shortcut.
enum class Command {
    settings,
    quit,
    newMessage,
    undo,
    redo,
    palette,
    reply,
    replyAll,
    forward,
    thingsTask,
    copyLink,
    toggleRead,
    snooze,
    archive,
    deleteSelection,
    refresh,
};

QKeySequence shortcut(Command command);

// The shortcut as the platform writes it ("Ctrl+Shift+N", "⇧⌘N").
QString text(Command command);

// A title followed by its shortcut in brackets: "Haal nieuwe post op (Ctrl+Shift+N)".
QString hint(const QString &title, Command command);

} // namespace KeyMap
