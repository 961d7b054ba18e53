#pragma once

#include <QWidget>

class Session;
class SettingsView;

// The settings window, opened from "Instellingen…"; one instance while it is open, shown again
// when asked for. Closing it ends it, with the views that may still await the session.
class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    explicit SettingsWindow(Session &session, QWidget *parent = nullptr);

    SettingsView *view() const { return m_view; }

private:
    SettingsView *m_view;
};
