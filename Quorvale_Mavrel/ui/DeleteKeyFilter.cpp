#include "ui/DeleteKeyFilter.h"

#include "session/Session.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>
#include <algorithm>

namespace {

bool isSheet(const QWidget *widget)
{
    return widget->isWindow() && widget->isVisible() && qobject_cast<const QDialog *>(widget)
        && widget->windowModality() != Qt::NonModal;
}

} // namespace

void DeleteKeyFilter::install(Session &session)
{
    // One filter per session, gone with it.
    static QPointer<DeleteKeyFilter> installed;
    if (installed)
        return;
    installed = new DeleteKeyFilter(session, [&session] { return session.canActOnSelection(); }, &session);
    qApp->installEventFilter(installed);
}

DeleteKeyFilter::DeleteKeyFilter(Session &session, std::function<bool()> canActOnSelection, QObject *parent)
    : QObject(parent), m_session(session), m_canActOnSelection(std::move(canActOnSelection))
{
}

bool DeleteKeyFilter::isDeleteKey(const QKeyEvent &event)
{
    if (event.key() != Qt::Key_Backspace && event.key() != Qt::Key_Delete)
        return false;
    return !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool DeleteKeyFilter::isEditingText(const QWidget *focus)
{
    if (!focus)
        return false;
    if (qobject_cast<const QLineEdit *>(focus) || qobject_cast<const QAbstractSpinBox *>(focus))
        return true;
    if (const auto *combo = qobject_cast<const QComboBox *>(focus))
        return combo->isEditable();
    if (const auto *edit = qobject_cast<const QTextEdit *>(focus))
        return !edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(focus))
        return !edit->isReadOnly();
    return false;
}

bool DeleteKeyFilter::isFreeOfSheets(const QWidget *window)
{
    if (!window || isSheet(window))
        return false;
    const auto dialogs = window->findChildren<QDialog *>();
    return std::none_of(dialogs.cbegin(), dialogs.cend(), isSheet);
}

bool DeleteKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto &key = static_cast<const QKeyEvent &>(*event);
    if (!deletes(watched, key))
        return false;
    m_session.deleteSelected();
    return true;
}

bool DeleteKeyFilter::deletes(QObject *receiver, const QKeyEvent &event) const
{
    if (!isDeleteKey(event))
        return false;
    // A key press travels from the platform window to the focused widget and on to its parents;
    // the first of these in the active window decides, so it is decided once.
    QWidget *active = QApplication::activeWindow();
    if (!active)
        return false;
    const auto *widget = qobject_cast<QWidget *>(receiver);
    const auto *window = qobject_cast<QWindow *>(receiver);
    const bool inActiveWindow = (widget && widget->window() == active) || (window && window == active->windowHandle());
    if (!inActiveWindow)
        return false;
    if (!isFreeOfSheets(active) || isEditingText(QApplication::focusWidget()))
        return false;
    return !m_session.compose() && m_canActOnSelection();
}
