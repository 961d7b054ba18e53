#pragma once

#include <QMainWindow>

class MainMenus;
class MavrelApp;
class RootView;
class Session;

// The one main window, "Mavrel": the root view under the menu bar. Closing it quits the
// application in order.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(MavrelApp &app, Session &session);

    MavrelApp &app() const { return m_app; }
    RootView *root() const { return m_root; }
    MainMenus *menus() const { return m_menus; }

    static constexpr QSize minimumContent{800, 500};

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    MavrelApp &m_app;
    RootView *m_root;
    MainMenus *m_menus;
};
