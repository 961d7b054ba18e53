#pragma once

class QMenu;
class Session;

// The mail list's context menu: every action on the session's current selection, grouped by
// separators, each item disabled while its action cannot apply. Built anew each time the menu
// opens, so labels, states and snooze moments are those of that moment; the items act on the
// selection as it is when they run, never on a copy of their own.
class MailActions {
public:
    explicit MailActions(Session &session) : m_session(session) {}

    void fill(QMenu &menu) const;

private:
    void fillMoveMenu(QMenu &menu) const;
    void fillSnoozeMenu(QMenu &menu) const;

    Session &m_session;
};
