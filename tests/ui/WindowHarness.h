#pragma once

#include "SessionHarness.h"
#include "ui/LoginView.h"
#include "ui/MailView.h"
#include "ui/MainWindow.h"
#include "ui/MavrelApp.h"
#include "ui/ContentUnavailableView.h"
#include "ui/RootView.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

// The application around a test session: the real main window over the real session, shown
// (offscreen, or on the X server of the screenshot run).
class WindowHarness {
public:
    WindowHarness();
    ~WindowHarness();

    // Starts the session if needed, builds the application and shows the main window.
    MavrelApp &start(MavrelApp::QuitLimits limits = MavrelApp::QuitLimits());
    // Closes the application, keeping the session's folders and keychain for another start.
    void stop();

    Session &session() const { return harness.session(); }
    MavrelApp &app() const { return *m_app; }
    MainWindow &window() const { return *m_app->mainWindow(); }
    RootView &root() const { return *window().root(); }

    // Waits until the login form shows, the web client having started.
    LoginView *waitForLogin();
    // Types into the login form and presses Return in the password field.
    void typeLogin(const QString &address, const QString &password);

    // The child of `parent` with this accessible name.
    template<typename T>
    static T *named(QWidget *parent, const QString &accessibleName)
    {
        const auto all = parent->findChildren<T *>();
        for (T *each : all)
            if (each->accessibleName() == accessibleName)
                return each;
        return nullptr;
    }

    // The visible text of a label somewhere under `parent` equal to `text`.
    static QLabel *visibleLabel(QWidget *parent, const QString &text);

    SessionHarness harness;

private:
    std::unique_ptr<MavrelApp> m_app;
};
