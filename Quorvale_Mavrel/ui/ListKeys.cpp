#include "ui/ListKeys.h"

#include "session/Session.h"

#include <QKeyEvent>

ListKeys::ListKeys(Session &session, QObject *parent) : QObject(parent), m_session(session) {}

bool ListKeys::handleListKey(const QKeyEvent &event)
{
    // Command, Control and Option leave the key to the menus; Shift does not count.
    if (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))
        return false;
    switch (event.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        m_session.deleteSelected();
        return true;
    case Qt::Key_A:
        m_session.archiveSelected();
        return true;
    case Qt::Key_M:
        m_session.showMovePalette();
        return true;
    case Qt::Key_S:
        if (m_session.canActOnSelection())
            m_session.setSnoozing(true);
        return true;
    default:
        return false;
    }
}

bool ListKeys::handleSpace(const QKeyEvent &event)
{
    if (event.key() != Qt::Key_Space)
        return false;
    const auto &folder = m_session.selectedFolder();
    if (!folder || !folder->isFeed())
        return false;
    m_session.selectNextUnreadNewsletter();
    return true;
}

bool ListKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto &press = static_cast<const QKeyEvent &>(*event);
        if (handleListKey(press) || handleSpace(press))
            return true;
    }
    return QObject::eventFilter(watched, event);
}
