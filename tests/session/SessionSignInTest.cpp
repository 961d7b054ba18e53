#include "SessionHarness.h"
#include "async/Sleep.h"
#include "async/Spawn.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <QDir>
#include <QJsonArray>
#include <gtest/gtest.h>

// The Tuta account's sign-in states against the stand-in web client and the real keychain:
// resume at launch, its retries, login with and without a second factor, logout.

using namespace std::chrono_literals;

namespace {

using Kind = Session::State::Kind;

// Every state the session passed through.
class StateTrail {
public:
    explicit StateTrail(Session &session)
    {
        QObject::connect(&session, &Session::stateChanged, &session, [this, &session] { states.append(session.state().kind); });
    }
    QList<Kind> states;
};

bool settled(const Session &session)
{
    return session.state() != Kind::starting && session.state() != Kind::resuming;
}

QStringList callNames(const QJsonArray &calls)
{
    QStringList names;
    for (const QJsonValue &call : calls)
        names.append(call.toObject().value(QLatin1String("name")).toString());
    return names;
}

// Signs in once and leaves the saved session in the keychain and the stand-in's profile.
void leaveASavedSession(SessionHarness &harness)
{
    harness.signIn();
    harness.stop();
}

TEST(SessionSignInTest, ASavedSessionResumesAtLaunch)
{
    SessionHarness harness;
    leaveASavedSession(harness);
    Session &session = harness.start();
    EXPECT_TRUE(session.hasSavedSession);
    StateTrail trail(session);
    ASSERT_TRUE(waitUntil([&] { return settled(session); }, 60s));
    EXPECT_EQ(trail.states, (QList<Kind>{Kind::resuming, Kind::loggedIn}));
    EXPECT_EQ(harness.callCount(QStringLiteral("loginFacade.resumeSession")), 1);
}

TEST(SessionSignInTest, AnExpiredSessionIsDeletedAndAsksForANewLogin)
{
    SessionHarness harness;
    harness.keychain().saveSession(QJsonObject{{"login", "demo@demo.mavrel.nl"}, {"accessToken", "stale"}});
    Session &session = harness.start();
    ASSERT_TRUE(waitUntil([&] { return settled(session); }, 60s));
    EXPECT_EQ(session.state(), Kind::loggedOut);
    EXPECT_EQ(session.error(), QStringLiteral("Je sessie is verlopen. Log opnieuw in."));
    EXPECT_EQ(harness.keychain().session(), std::nullopt);
}

struct ResumeFailureCase {
    const char *name;
    const char *errorClass;
    bool online;
    Kind state;
    bool retryPending;
    bool sessionKept;
    std::optional<QString> error; // the text shown, or part of it
};

TEST(SessionSignInTest, ResumeFailuresAreClassifiedByTheirText)
{
    const ResumeFailureCase cases[] = {
        {"other failure online", "InternalServerError", true, Kind::loggedOut, false, true, QStringLiteral("InternalServerError: kapot")},
        {"other failure offline", "InternalServerError", false, Kind::resuming, true, true, std::nullopt},
        {"service unavailable", "ServiceUnavailableError", true, Kind::resuming, true, true, std::nullopt},
        {"not authenticated", "NotAuthenticatedError", true, Kind::loggedOut, false, false, QStringLiteral("Je sessie is verlopen. Log opnieuw in.")},
    };
    for (const ResumeFailureCase &failure : cases) {
        SCOPED_TRACE(failure.name);
        SessionHarness harness;
        leaveASavedSession(harness);
        harness.readyScript = QStringLiteral("nuvoTest.failNext('loginFacade.resumeSession', '%1', 'kapot')").arg(QLatin1String(failure.errorClass));
        Session &session = harness.start();
        if (!failure.online)
            harness.setOnline(false);
        ASSERT_TRUE(harness.waitForWorker());
        ASSERT_TRUE(waitUntil([&] { return harness.callCount(QStringLiteral("loginFacade.resumeSession")) == 1 && !session.resumeRunning; }, 60s));
        EXPECT_EQ(session.state(), failure.state);
        EXPECT_EQ(session.resumeRetry.has_value(), failure.retryPending);
        EXPECT_EQ(harness.keychain().session().has_value(), failure.sessionKept);
        if (failure.error) {
            ASSERT_TRUE(session.error());
            EXPECT_TRUE(session.error()->contains(*failure.error)) << session.error()->toStdString();
        } else {
            EXPECT_EQ(session.error(), std::nullopt);
        }
    }
}

TEST(SessionSignInTest, TheNetworkReturningDuringAResumeStartsNoSecondOne)
{
    SessionHarness harness;
    leaveASavedSession(harness);
    harness.readyScript = QStringLiteral("nuvoTest.delay('loginFacade.resumeSession', 300)");
    Session &session = harness.start();
    ASSERT_TRUE(waitUntil([&] { return session.resumeRunning && session.state() == Kind::resuming; }, 60s));
    harness.setOnline(false);
    harness.setOnline(true);
    ASSERT_TRUE(waitUntil([&] { return session.state() == Kind::loggedIn && !session.resumeRunning; }));
    drainEvents();
    EXPECT_EQ(harness.callCount(QStringLiteral("loginFacade.resumeSession")), 1);
}

TEST(SessionSignInTest, AConnectionFailureRetriesEveryFifteenSecondsWithOneRetryPending)
{
    SessionHarness harness;
    leaveASavedSession(harness);
    harness.readyScript = QStringLiteral("nuvoTest.setOffline(true)");
    Session &session = harness.start();
    const QString resumeCall = QStringLiteral("loginFacade.resumeSession");
    ASSERT_TRUE(waitUntil([&] { return session.resumeRetry.has_value() && !session.resumeRunning; }, 60s));
    EXPECT_EQ(session.state(), Kind::resuming);
    EXPECT_EQ(harness.callCount(resumeCall), 1);

    harness.clock.advance(14900ms);
    drainEvents();
    EXPECT_EQ(harness.callCount(resumeCall), 1);
    const auto first = session.resumeRetry;
    harness.clock.advance(100ms);
    ASSERT_TRUE(waitUntil([&] { return harness.callCount(resumeCall) == 2 && !session.resumeRunning; }));
    // The second failure replaced the retry: one is pending, the spent one is gone.
    ASSERT_TRUE(session.resumeRetry);
    EXPECT_FALSE(*session.resumeRetry == *first);
    EXPECT_EQ(session.state(), Kind::resuming);

    harness.control(QStringLiteral("setOffline"), {false});
    harness.clock.advance(15s);
    ASSERT_TRUE(waitUntil([&] { return session.state() == Kind::loggedIn; }));
    EXPECT_EQ(harness.callCount(resumeCall), 3);
}

TEST(SessionSignInTest, ALoginBeforeTheRetryMakesTheRetryDoNothing)
{
    SessionHarness harness;
    leaveASavedSession(harness);
    harness.readyScript = QStringLiteral("nuvoTest.failNext('loginFacade.resumeSession', 'ConnectionError', 'weg')");
    Session &session = harness.start();
    ASSERT_TRUE(waitUntil([&] { return session.resumeRetry.has_value() && !session.resumeRunning; }, 60s));
    runTask(session.login(SessionHarness::demoAddress, SessionHarness::demoPassword));
    ASSERT_EQ(session.state(), Kind::loggedIn);
    harness.clock.advance(15s);
    drainEvents();
    EXPECT_EQ(harness.callCount(QStringLiteral("loginFacade.resumeSession")), 1);
    EXPECT_EQ(session.state(), Kind::loggedIn);
}

TEST(SessionSignInTest, AWrongPasswordShowsTheAuthenticationText)
{
    LogCapture log;
    SessionHarness harness;
    Session &session = harness.start();
    ASSERT_TRUE(harness.waitForWorker());
    ASSERT_TRUE(waitUntil([&] { return settled(session); }));
    StateTrail trail(session);
    runTask(session.login(SessionHarness::demoAddress, QStringLiteral("fout")));
    const QString text = QStringLiteral("E-mailadres of wachtwoord klopt niet.");
    EXPECT_EQ(session.error(), text);
    EXPECT_EQ(trail.states, (QList<Kind>{Kind::loggingIn, Kind::loggedOut}));
    EXPECT_TRUE(log.contains(Logging::subsystem() + QStringLiteral(".session"), QStringLiteral("login failed: ") + text));
    EXPECT_EQ(harness.keychain().session(), std::nullopt);
}

TEST(SessionSignInTest, ASecondFactorWaitsUntilItIsConfirmed)
{
    SessionHarness harness;
    Session &session = harness.start();
    ASSERT_TRUE(harness.waitForWorker());
    ASSERT_TRUE(waitUntil([&] { return settled(session); }));
    StateTrail trail(session);
    const QPointer<Session> target(&session);
    Async::spawn([target]() -> QCoro::Task<> {
        co_await target->login(SessionHarness::secondFactorAddress, SessionHarness::demoPassword);
    });
    // The stand-in confirms by itself after a few seconds; the test confirms earlier.
    ASSERT_TRUE(waitUntil([&] { return trail.states.contains(Kind::waitingForSecondFactor); }));
    if (session.state() == Kind::waitingForSecondFactor) {
        EXPECT_EQ(harness.keychain().session(), std::nullopt);
    }
    harness.control(QStringLiteral("confirmSecondFactor"));
    ASSERT_TRUE(waitUntil([&] { return session.state() == Kind::loggedIn; }));
    EXPECT_EQ(trail.states, (QList<Kind>{Kind::loggingIn, Kind::waitingForSecondFactor, Kind::loggedIn}));
    const auto saved = harness.keychain().session();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->value("accessToken").isString());
}

TEST(SessionSignInTest, LogoutEndsTheSessionAndClearsWhatBelongsToIt)
{
    SessionHarness harness;
    harness.signIn();
    Session &session = harness.start();
    ASSERT_TRUE(QDir().mkpath(session.tempFolder + QStringLiteral("/attachments")));
    session.selectFolder(Folder{ICloudMail::folderId("ann@icloud.com", "INBOX"), "INBOX", Folder::Kind::inbox, "icloud:ann@icloud.com/INBOX", std::nullopt});
    harness.control(QStringLiteral("clearCalls"));
    // Work of this sign-in that still waits must not write it back afterwards.
    const auto waiting = [&] {
        return Async::TaskHandle::start([&harness](CancelToken token) -> QCoro::Task<> { co_await Async::sleepFor(1h, token, harness.clock); });
    };
    session.setReloadTask(waiting());
    session.fetchAheadTask = waiting();
    session.resumeRetry = waiting();
    const Session::Task reload = *session.reloadTask();
    const Session::Task fetchAhead = *session.fetchAheadTask;
    const quint64 generation = session.signInGeneration();
    runTask(session.logout());
    EXPECT_TRUE(reload.isCancelled());
    EXPECT_TRUE(fetchAhead.isCancelled());
    EXPECT_EQ(session.reloadTask(), std::nullopt);
    ASSERT_TRUE(session.resumeRetry);
    EXPECT_FALSE(session.resumeRetry->isCancelled());
    EXPECT_NE(session.signInGeneration(), generation);
    EXPECT_EQ(session.state(), Kind::loggedOut);
    EXPECT_EQ(callNames(harness.calls()), (QStringList{"loginFacade.deleteSession", "loginFacade.resetSession"}));
    EXPECT_EQ(harness.keychain().session(), std::nullopt);
    ASSERT_FALSE(harness.badge->labels.isEmpty());
    EXPECT_EQ(harness.badge->current(), std::nullopt);
    EXPECT_EQ(harness.notifier->removals, 1);
    EXPECT_FALSE(QDir(session.tempFolder).exists());
    EXPECT_TRUE(session.folders().isEmpty());
    EXPECT_TRUE(session.mails().isEmpty());
    EXPECT_EQ(session.selectedFolder(), std::nullopt);
    EXPECT_FALSE(session.launchMeasured);
}

} // namespace
