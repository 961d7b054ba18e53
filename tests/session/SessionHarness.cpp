#include "SessionHarness.h"

#include "support/RunTask.h"

#include <QCoreApplication>
#include <QDir>
#include <QUuid>
#include <QWebEnginePage>
#include <gtest/gtest.h>

void beforeApplication()
{
    TutaBridge::registerScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

const QString SessionHarness::demoAddress = QStringLiteral("demo@demo.mavrel.nl");
const QString SessionHarness::demoPassword = QStringLiteral("mavrel-demo");
const QString SessionHarness::secondFactorAddress = QStringLiteral("tweestaps@demo.mavrel.nl");

SessionHarness::SessionHarness()
{
    const QString service = QStringLiteral("nl.quorvale.mavrel.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    environment.dataFolder = path(QStringLiteral("data/Mavrel"));
    environment.tempFolder = path(QStringLiteral("tmp"));
    QDir().mkpath(environment.tempFolder);
    environment.webFolder = QStringLiteral(MAVREL_WEB_FOLDER);
    environment.profilePath = path(QStringLiteral("profile"));
    environment.keychainService = service;
    environment.olderKeychainService = service + QStringLiteral(".older");
    environment.settingsFile = path(QStringLiteral("settings.ini"));
    environment.clock = &clock;
    const Date start = Date::now();
    environment.wallClock = [this, start] { return start.addingSeconds(std::chrono::duration<double>(clock.now()).count()); };
    environment.feedEndpointFile = path(QStringLiteral("mavrel-feed.json"));
    environment.pathSource = [paths = m_paths] { return std::make_unique<ManualPathSource>(paths); };
    environment.badge = badge;
    environment.notifier = notifier;
}

SessionHarness::~SessionHarness()
{
    stop();
    // The closing web profile may still write its files for a moment: removal is retried.
    m_dir.setAutoRemove(false);
    waitUntil([this] { return QDir(m_dir.path()).removeRecursively(); });
}

Session &SessionHarness::start()
{
    if (m_session)
        return *m_session;
    m_session = std::make_unique<Session>(environment);
    if (!readyScript.isEmpty()) {
        // Scripts run in the page in the order they are handed over, so this one runs before
        // any call the session makes in answer to the report.
        auto forward = m_session->bridge->onEvent;
        m_session->bridge->onEvent = [this, forward](const TutaBridge::Event &event) {
            if (event.kind == TutaBridge::Event::Kind::ready)
                m_session->bridge->webView()->runJavaScript(readyScript);
            forward(event);
        };
    }
    return *m_session;
}

void SessionHarness::stop()
{
    m_session.reset();
    drainEvents();
}

bool SessionHarness::waitForWorker(std::chrono::milliseconds timeout) const
{
    return waitUntil([this] { return m_session && m_session->workerReady(); }, timeout);
}

void SessionHarness::signIn(const QString &address)
{
    start();
    ASSERT_TRUE(waitForWorker()) << "the web client did not start";
    ASSERT_TRUE(waitUntil([this] { return m_session->state() != Session::State::Kind::starting && m_session->state() != Session::State::Kind::resuming; }));
    runTask(m_session->login(address, demoPassword));
    ASSERT_EQ(m_session->state(), Session::State::Kind::loggedIn) << m_session->error().value_or(QString()).toStdString();
}

QJsonValue SessionHarness::control(const QString &name, const QJsonArray &args) const
{
    return runTask(m_session->bridge->call(QStringLiteral("nuvoTest"), name, args)).value_or(QJsonValue());
}

QJsonArray SessionHarness::calls() const
{
    return control(QStringLiteral("calls")).toArray();
}

qsizetype SessionHarness::callCount(const QString &name) const
{
    const QJsonArray all = calls();
    return std::count_if(all.begin(), all.end(), [&](const QJsonValue &call) { return call.toObject().value(QLatin1String("name")) == name; });
}

void SessionHarness::setOnline(bool online, bool limited) const
{
    if (m_paths->onPath)
        m_paths->onPath(NetworkWatch::Path{online, limited});
    drainEvents();
}

Keychain SessionHarness::keychain() const
{
    return Keychain(environment.keychainService, environment.olderKeychainService);
}
