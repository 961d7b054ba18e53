#pragma once

#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;
class Session;

// The bare Delete and Forward Delete keys delete the selected mails wherever the focus is,
// unless the user is typing or a sheet is in the way. One filter on the application sees every
// key press before the focused widget does.
class DeleteKeyFilter : public QObject {
    Q_OBJECT

public:
    // Installs the filter on the application the first time for this session; later calls do
    // nothing.
    static void install(Session &session);

    // `canActOnSelection` answers whether the selection may be deleted (the session's own
    // predicate in the application).
    DeleteKeyFilter(Session &session, std::function<bool()> canActOnSelection, QObject *parent);

    // Backspace or Delete without Ctrl, Alt or Meta (Shift and the keypad flag do not matter).
    static bool isDeleteKey(const QKeyEvent &event);
    // The focus is in something that edits text: a line edit, a spin box, an editable combo
    // box, a writable text edit.
    static bool isEditingText(const QWidget *focus);
    // The window is neither a sheet (a window-modal dialog) nor has one open.
    static bool isFreeOfSheets(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool deletes(QObject *receiver, const QKeyEvent &event) const;

    Session &m_session;
    std::function<bool()> m_canActOnSelection;
};
