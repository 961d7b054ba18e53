#pragma once

#include <QWidget>

class Session;

// The settings window, opened from "Instellingen…"; one instance, shown again when asked for.
class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    explicit SettingsWindow(Session &session, QWidget *parent = nullptr);

private:
    Session &m_session;
};
