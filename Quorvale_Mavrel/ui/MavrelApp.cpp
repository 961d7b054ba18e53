#include "ui/MavrelApp.h"

#include "async/Sleep.h"
#include "async/Spawn.h"
#include "feed/FeedServer.h"
#include "session/Session.h"
#include "session/platform/FreedesktopNotifier.h"
#include "ui/EditKeyFilter.h"
#include "ui/Icons.h"
#include "ui/MainWindow.h"
#include "ui/SettingsWindow.h"
#include "ui/platform/QuitSignals.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

MavrelApp::MavrelApp(SessionEnvironment environment, QObject *parent)
    : QObject(parent), m_ownSession(std::make_unique<Session>(environment)), m_session(m_ownSession.get()), m_signals(new QuitSignals(this))
{
    build(environment.notifier);
}

MavrelApp::MavrelApp(Session &session, QuitLimits limits, QObject *parent)
    : QObject(parent), m_limits(limits), m_session(&session), m_signals(new QuitSignals(this))
{
    build(session.notifier);
}

void MavrelApp::build(const std::shared_ptr<Notifier> &notifier)
{
    if (auto desktop = std::dynamic_pointer_cast<FreedesktopNotifier>(notifier))
        desktop->onRaise = [self = QPointer<MavrelApp>(this)] {
            if (self)
                self->raiseMainWindow();
        };
    m_mainWindow = std::make_unique<MainWindow>(*this, *m_session);

    // The desktop's quit closes the windows first; the main window turns that into the orderly
    // quit, and the application ends once that has run.
    qApp->setQuitOnLastWindowClosed(false);
    qApp->installEventFilter(new EditKeyFilter(*m_session, this));
    connect(m_signals, &QuitSignals::received, this, &MavrelApp::orderlyQuit);
}

MavrelApp::~MavrelApp()
{
    delete m_settings;
    m_mainWindow.reset();
}

Session &MavrelApp::session() const
{
    return *m_session;
}

void MavrelApp::show()
{
    m_mainWindow->show();
}

void MavrelApp::open(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls)
        m_session->open(url);
}

void MavrelApp::raiseMainWindow()
{
    if (m_quitting)
        return;
    m_mainWindow->show();
    m_mainWindow->setWindowState(m_mainWindow->windowState() & ~Qt::WindowMinimized);
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

void MavrelApp::showSettings()
{
    if (!m_settings)
        m_settings = new SettingsWindow(*m_session);
    m_settings->show();
    m_settings->raise();
    m_settings->activateWindow();
}

void MavrelApp::showAbout()
{
    auto *about = new QMessageBox(m_mainWindow.get());
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->setWindowTitle(QStringLiteral("Over Mavrel"));
    about->setIconPixmap(Icons::application().pixmap(64, 64));
    about->setTextFormat(Qt::PlainText);
    about->setText(QStringLiteral("Mavrel ") + QStringLiteral(MAVREL_VERSION));
    about->setInformativeText(QStringLiteral("E-mail voor Tuta en iCloud."));
    about->open();
}

void MavrelApp::checkForUpdates()
{
    m_updater.checkForUpdates();
}

void MavrelApp::undo()
{
    if (!EditKeyFilter::undoesInSession(*m_session)) {
        // Text editing undoes in the focused field.
        if (QWidget *focus = QApplication::focusWidget(); focus && focus->metaObject()->indexOfSlot("undo()") >= 0)
            QMetaObject::invokeMethod(focus, "undo");
        return;
    }
    m_session->undo();
}

void MavrelApp::redo()
{
    if (QWidget *focus = QApplication::focusWidget(); focus && focus->metaObject()->indexOfSlot("redo()") >= 0)
        QMetaObject::invokeMethod(focus, "redo");
}

void MavrelApp::orderlyQuit()
{
    if (m_quitting)
        return;
    m_quitting = true;
    Async::spawn([this]() -> QCoro::Task<> { co_await quitSequence(); }, this);
}

QCoro::Task<> MavrelApp::quitSequence()
{
    // Nothing more to click: the windows go first, the server work goes on behind them.
    for (QWidget *window : QApplication::topLevelWidgets())
        window->hide();
    m_session->commitHeldAction();
    std::optional<Async::TaskHandle> icloudSend = m_session->submitPendingICloudSend();
    co_await waitForServerWork(std::move(icloudSend));

    m_session->saveCache();
    m_session->stopICloudWatchers();
    m_session->removeTempFolder();
    if (m_session->feedServer)
        m_session->feedServer->stop();
    m_session->feedServer.reset();
    m_quit = true;
    emit quitFinished();
}

QCoro::Task<> MavrelApp::waitForServerWork(std::optional<Async::TaskHandle> icloudSend)
{
    Clock &clock = m_session->clock();
    const Clock::Duration start = clock.now();
    auto online = [this] { return m_session->network->isOnline(); };
    auto actionsDone = [&] { return m_session->runningActions < 1 || clock.now() - start >= m_limits.actions; };
    auto sendDone = [&] { return !icloudSend || icloudSend->isFinished() || clock.now() - start >= m_limits.icloudSend; };
    while (online() && !(actionsDone() && sendDone()))
        co_await Async::sleepFor(m_limits.slice, {}, clock);
}
