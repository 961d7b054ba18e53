#pragma once

#include <QObject>

class QKeyEvent;
class Session;

// The single-key commands of the mail list: Delete and Forward Delete delete, "a" archives,
// "m" moves, "s" snoozes, Space jumps to the next unread newsletter in a newsletter folder.
// Installed on the list ahead of its own handling, so a letter does not jump to a row;
// auto-repeated presses count as presses.
class ListKeys : public QObject {
    Q_OBJECT

public:
    ListKeys(Session &session, QObject *parent = nullptr);

    // Whether the press was taken; an unhandled one goes on to the list.
    bool handleListKey(const QKeyEvent &event);
    bool handleSpace(const QKeyEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Session &m_session;
};
