#include "WindowHarness.h"
#include "support/RunTask.h"

#include <QDir>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

// Screenshots of each state of the login view and of the main window, for a person to look at.
// They go to the folder named by MAVREL_SCREENSHOTS.

namespace {

using Kind = Session::State::Kind;

void save(QWidget &window, const QString &name)
{
    const QString folder = qEnvironmentVariable("MAVREL_SCREENSHOTS", QDir::tempPath());
    ASSERT_TRUE(QDir().mkpath(folder));
    // Let layouts, animations and the spinner settle into a frame.
    QTest::qWait(400);
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    ASSERT_TRUE(window.grab().save(file)) << file.toStdString();
}

TEST(Screenshots, LoginViewStates)
{
    WindowHarness window;
    window.start();
    window.window().resize(1000, 680);
    save(window.window(), QStringLiteral("starting"));
    window.waitForLogin();
    save(window.window(), QStringLiteral("login-empty"));

    window.typeLogin(QStringLiteral("naam"), QString());
    save(window.window(), QStringLiteral("login-hint"));

    window.typeLogin(SessionHarness::demoAddress, QStringLiteral("fout"));
    ASSERT_TRUE(waitUntil([&] { return window.session().error().has_value() && window.session().state() == Kind::loggedOut; }));
    save(window.window(), QStringLiteral("login-wrong-password"));

    window.typeLogin(SessionHarness::secondFactorAddress, SessionHarness::demoPassword);
    ASSERT_TRUE(waitUntil([&] { return window.session().state() == Kind::waitingForSecondFactor; }));
    save(window.window(), QStringLiteral("login-second-factor"));
    window.harness.control(QStringLiteral("refuseSecondFactor"));
    ASSERT_TRUE(waitUntil([&] { return window.session().state() == Kind::loggedOut; }));
}

TEST(Screenshots, MainWindow)
{
    WindowHarness window;
    window.start();
    window.window().resize(1100, 700);
    window.waitForLogin();
    window.typeLogin(SessionHarness::demoAddress, SessionHarness::demoPassword);
    ASSERT_TRUE(waitUntil([&] { return window.session().state() == Kind::loggedIn; }));
    Session &session = window.session();
    // The demo mailbox's inbox, laid out as the list loader would show it.
    if (session.folders().isEmpty())
        session.setFolders(runTask(session.mail->folders()));
    const auto folders = session.folders();
    const auto inbox = std::find_if(folders.cbegin(), folders.cend(), [](const Folder &f) { return f.kind == Folder::Kind::inbox; });
    if (inbox != folders.cend()) {
        session.selectFolder(*inbox);
        const auto mails = runTask(session.mail->mails(*inbox, 50));
        session.setMails(mails);
        if (!mails.isEmpty())
            session.setSelectedMailIDs({mails.first().id});
    }
    save(window.window(), QStringLiteral("main-window"));

    session.setNotice(Session::Notice{QUuid::createUuid(), QStringLiteral("2 berichten verplaatst naar Archief"), true});
    QTest::qWait(300);
    save(window.window(), QStringLiteral("main-window-notice"));

    session.setSelectedMailIDs({});
    session.setConfirmFinalDelete(true);
    QTest::qWait(300);
    auto *question = window.window().findChild<QMessageBox *>();
    ASSERT_TRUE(question);
    save(*question, QStringLiteral("final-delete"));
}

} // namespace
