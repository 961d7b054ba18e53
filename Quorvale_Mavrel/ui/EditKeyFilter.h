#pragma once

#include <QObject>

class Session;

// Settles the two keys that both a text field and a menu item want. Ctrl+Z belongs to the
// focused text field, except while a removal is held (and no compose is open) or a send can be
// undone: then the field never hears of the key, so the menu's undo item takes it.
// Ctrl+Backspace always stays with a field being edited (it deletes the word before the cursor
// there), never reaching "Verwijder". Installed on the application.
class EditKeyFilter : public QObject {
    Q_OBJECT

public:
    EditKeyFilter(Session &session, QObject *parent);

    // The menu's undo acts on the session rather than on text.
    static bool undoesInSession(const Session &session);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Session &m_session;
};
