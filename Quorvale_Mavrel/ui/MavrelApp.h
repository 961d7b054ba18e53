#pragma once

#include "async/TaskHandle.h"
#include "session/SessionEnvironment.h"
#include "ui/SettingsWindow.h"
#include "ui/platform/Updater.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <memory>

class MainWindow;
class QuitSignals;
class Session;

// The application: the one session of the process, the main window and the settings window,
// the menu commands that are not the session's, and the orderly quit.
class MavrelApp : public QObject {
    Q_OBJECT

public:
    // How long the quit waits for queued server actions and for an iCloud send that is due.
    struct QuitLimits {
        std::chrono::milliseconds actions{3000};
        std::chrono::milliseconds icloudSend{30000};
        std::chrono::milliseconds slice{50};
    };

    explicit MavrelApp(SessionEnvironment environment, QObject *parent = nullptr);
    // Around a session made elsewhere (tests), which must outlive the application.
    MavrelApp(Session &session, QuitLimits limits, QObject *parent = nullptr);
    ~MavrelApp() override;

    Session &session() const;
    MainWindow *mainWindow() const { return m_mainWindow.get(); }
    SettingsWindow *settingsWindow() const { return m_settings; }

    // Shows the main window for the first time.
    void show();
    // Each URL unchanged to the session.
    void open(const QList<QUrl> &urls);
    void raiseMainWindow();
    void showSettings();
    void showAbout();
    void checkForUpdates();

    // The edit menu's undo: the held removal, else the last send, else the focused text.
    void undo();
    // The edit menu's redo, for the focused text.
    void redo();

    // Quits in order: windows away, the held removal committed and the iCloud send that waits
    // submitted, a short wait for the server work while online, then the cache saved, watchers
    // and the feed server stopped and the temporary folder removed. A second request is ignored.
    void orderlyQuit();
    bool isQuitting() const { return m_quitting; }
    bool hasQuit() const { return m_quit; }

signals:
    // The quit sequence has run; the event loop may end now.
    void quitFinished();

private:
    void build(const std::shared_ptr<Notifier> &notifier);
    QCoro::Task<> quitSequence();
    QCoro::Task<> waitForServerWork(std::optional<Async::TaskHandle> icloudSend);

    QuitLimits m_limits;
    Updater m_updater;
    std::unique_ptr<Session> m_ownSession;
    Session *m_session;
    std::unique_ptr<MainWindow> m_mainWindow;
    QPointer<SettingsWindow> m_settings;
    QuitSignals *m_signals;
    bool m_quitting = false;
    bool m_quit = false;
};
