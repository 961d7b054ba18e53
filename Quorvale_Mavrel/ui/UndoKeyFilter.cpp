#include "ui/UndoKeyFilter.h"

#include "session/Session.h"
#include "ui/KeyMap.h"

#include <QKeyEvent>

UndoKeyFilter::UndoKeyFilter(Session &session, QObject *parent) : QObject(parent), m_session(session) {}

bool UndoKeyFilter::undoesInSession(const Session &session)
{
    return (session.held() && !session.compose()) || session.canUndoSend();
}

bool UndoKeyFilter::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (QKeySequence(key->keyCombination()) != KeyMap::shortcut(KeyMap::Command::undo))
        return false;
    // Swallowed but not accepted: the text widget cannot claim the key, so the shortcut runs.
    return undoesInSession(m_session);
}
