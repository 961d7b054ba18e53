#include "ui/MainWindow.h"

#include "ui/Icons.h"
#include "ui/MainMenus.h"
#include "ui/MavrelApp.h"
#include "ui/RootView.h"

#include <QCloseEvent>
#include <QMenuBar>

MainWindow::MainWindow(MavrelApp &app, Session &session) : m_app(app), m_root(new RootView(session, this))
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Mavrel"));
    setWindowIcon(Icons::application());
    // The minimum holds for the content; the menu bar comes on top of it.
    m_root->setMinimumSize(minimumContent);
    setCentralWidget(m_root);
    m_menus = new MainMenus(app, session, menuBar());
    resize(1100, 700);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_app.hasQuit()) {
        event->accept();
        return;
    }
    event->ignore();
    m_app.orderlyQuit();
}
