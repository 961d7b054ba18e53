#include "ui/EditKeyFilter.h"

#include "session/Session.h"
#include "ui/DeleteKeyFilter.h"
#include "ui/KeyMap.h"

#include <QApplication>
#include <QKeyEvent>

EditKeyFilter::EditKeyFilter(Session &session, QObject *parent) : QObject(parent), m_session(session) {}

bool EditKeyFilter::undoesInSession(const Session &session)
{
    return (session.held() && !session.compose()) || session.canUndoSend();
}

bool EditKeyFilter::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const QKeySequence pressed(key->keyCombination());
    if (pressed == KeyMap::shortcut(KeyMap::Command::undo)) {
        // Swallowed but not accepted: the text widget cannot claim the key, so the shortcut runs.
        return undoesInSession(m_session);
    }
    if (pressed == KeyMap::shortcut(KeyMap::Command::deleteSelection) && DeleteKeyFilter::isEditingText(QApplication::focusWidget())) {
        // Accepted: the key goes to the field as a key press instead of to the shortcut.
        key->accept();
        return true;
    }
    return false;
}
