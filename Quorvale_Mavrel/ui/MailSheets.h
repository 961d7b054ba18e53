#pragma once

#include "ui/Sheet.h"

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <functional>

class QWidget;
class Session;

// The three sheets of the main window, each open while its session value holds and writing it
// back when the user closes it: the compose window (made anew for another draft), the snooze
// sheet and the command palette. A command chosen in the palette runs once the palette is gone.
class MailSheets : public QObject {
    Q_OBJECT

public:
    MailSheets(Session &session, QWidget *window);

    Sheet *compose() const { return m_compose; }
    Sheet *snooze() const { return m_snooze; }
    Sheet *palette() const { return m_palette; }

    // The palette hands the chosen command here; it replaces any stored before.
    void perform(std::function<void()> run);

private:
    void followCompose();
    void followSnooze();
    void followPalette();
    void paletteDismissed();
    void openSettings();
    Sheet *open(const QString &title, QWidget *content, std::function<void()> closed);

    Session &m_session;
    QWidget *m_window;
    QPointer<Sheet> m_compose;
    QUuid m_composeId;
    QPointer<Sheet> m_snooze;
    QPointer<Sheet> m_palette;
    std::function<void()> m_paletteAction;
};
