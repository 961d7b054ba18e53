#include "ui/KeyMap.h"

namespace KeyMap {

QKeySequence key(int modifiers, Qt::Key key)
{
    QKeyCombination combination(key);
    Qt::KeyboardModifiers qt;
    if (modifiers & command)
        qt |= Qt::ControlModifier;
    if (modifiers & option)
        qt |= Qt::AltModifier;
    if (modifiers & control)
        qt |= Qt::MetaModifier;
    if (modifiers & shift)
        qt |= Qt::ShiftModifier;
    return QKeySequence(QKeyCombination(qt, combination.key()));
}

QKeySequence shortcut(Command which)
{
    switch (which) {
    case Command::settings: return key(command, Qt::Key_Comma);
    case Command::quit: return key(command, Qt::Key_Q);
    case Command::newMessage: return key(command, Qt::Key_N);
    case Command::undo: return key(command, Qt::Key_Z);
    case Command::redo: return key(shift | command, Qt::Key_Z);
    case Command::palette: return key(command, Qt::Key_K);
    case Command::reply: return key(command, Qt::Key_R);
    case Command::replyAll: return key(shift | command, Qt::Key_R);
    case Command::forward: return key(shift | command, Qt::Key_F);
    case Command::thingsTask: return key(control | command, Qt::Key_T);
    case Command::copyLink: return key(option | command, Qt::Key_C);
    case Command::toggleRead: return key(shift | command, Qt::Key_U);
    case Command::snooze: return key(control | command, Qt::Key_S);
    case Command::archive: return key(control | command, Qt::Key_A);
    case Command::deleteSelection: return key(command, Qt::Key_Backspace);
    case Command::refresh: return key(shift | command, Qt::Key_N);
    }
    return {};
}

QString text(Command command)
{
    return shortcut(command).toString(QKeySequence::NativeText);
}

QString hint(const QString &title, Command command)
{
    return title + QStringLiteral(" (") + text(command) + QLatin1Char(')');
}

} // namespace KeyMap
