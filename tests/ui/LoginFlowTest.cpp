#include "WindowHarness.h"
#include "support/RunTask.h"

#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

// The root view over the real sign-in: which view the window shows in each state, and what the
// login form does with what the user types.

namespace {

using Kind = Session::State::Kind;

QLineEdit *field(LoginView *login, const char *name)
{
    return WindowHarness::named<QLineEdit>(login, QString::fromUtf8(name));
}

QPushButton *loginButton(LoginView *login)
{
    return WindowHarness::named<QPushButton>(login, QStringLiteral("Inloggen"));
}

QLabel *errorLabel(LoginView *login)
{
    return login->findChild<QLabel *>(QStringLiteral("loginError"));
}

TEST(LoginFlowTest, TheDemoAccountSignsInToANewMailView)
{
    WindowHarness window;
    window.start();
    LoginView *login = window.waitForLogin();
    ASSERT_TRUE(login);
    window.typeLogin(SessionHarness::demoAddress, SessionHarness::demoPassword);
    ASSERT_TRUE(waitUntil([&] { return window.session().state() == Kind::loggedIn; }));
    ASSERT_TRUE(window.root().mailView());
    EXPECT_EQ(window.root().currentWidget(), window.root().mailView());
    // The form and the typed password are gone with the sign-in.
    EXPECT_FALSE(window.root().loginView());
}

TEST(LoginFlowTest, AWrongPasswordShowsTheErrorInRedAndKeepsBothFields)
{
    WindowHarness window;
    window.start();
    LoginView *login = window.waitForLogin();
    window.typeLogin(SessionHarness::demoAddress, QStringLiteral("niet-het-wachtwoord"));
    ASSERT_TRUE(waitUntil([&] { return window.session().error().has_value() && window.session().state() == Kind::loggedOut; }));
    ASSERT_EQ(window.root().loginView(), login) << "one form for the whole attempt";
    QLabel *error = errorLabel(login);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("E-mailadres of wachtwoord klopt niet."));
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    const QColor red = error->palette().color(QPalette::WindowText);
    EXPECT_GT(red.red(), 150);
    EXPECT_LT(red.green(), 80);
    EXPECT_EQ(field(login, "E-mailadres")->text(), SessionHarness::demoAddress);
    EXPECT_EQ(field(login, "Wachtwoord")->text(), QStringLiteral("niet-het-wachtwoord"));
    EXPECT_TRUE(field(login, "E-mailadres")->isEnabled());
    EXPECT_TRUE(loginButton(login)->isEnabled());
}

TEST(LoginFlowTest, TheSecondFactorDisablesTheFormUntilConfirmed)
{
    WindowHarness window;
    window.start();
    LoginView *login = window.waitForLogin();
    window.typeLogin(SessionHarness::secondFactorAddress, SessionHarness::demoPassword);
    ASSERT_TRUE(waitUntil([&] { return window.session().state() == Kind::waitingForSecondFactor; }));
    drainEvents();
    EXPECT_TRUE(WindowHarness::visibleLabel(login, QStringLiteral("Bevestig deze login in een andere Tuta-app.")));
    EXPECT_FALSE(field(login, "E-mailadres")->isEnabled());
    EXPECT_FALSE(field(login, "Wachtwoord")->isEnabled());
    EXPECT_FALSE(loginButton(login)->isEnabled());
    EXPECT_TRUE(loginButton(login)->text().isEmpty()) << "the button shows its spinner instead";
    // Return while busy starts nothing more.
    QTest::keyClick(field(login, "Wachtwoord"), Qt::Key_Return);

    window.harness.control(QStringLiteral("confirmSecondFactor"));
    ASSERT_TRUE(waitUntil([&] { return window.session().state() == Kind::loggedIn; }));
    EXPECT_EQ(window.root().currentWidget(), window.root().mailView());
}

TEST(LoginFlowTest, TheButtonAndHintFollowTheTypedTexts)
{
    struct Case {
        const char *address;
        const char *password;
        bool hint;
        bool enabled;
    };
    const Case cases[] = {
        {"", "", false, false},
        {"naam", "", true, false},
        {"naam", "geheim", true, false},
        {"naam@", "", false, false},
        {"naam@tuta.com", "geheim", false, true},
        {"@", "x", false, true},
    };
    WindowHarness window;
    window.start();
    LoginView *login = window.waitForLogin();
    const QString hint = QStringLiteral("Vul je volledige adres in, bijvoorbeeld naam@tuta.com.");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.address) + " / " + c.password);
        field(login, "E-mailadres")->setText(QString::fromUtf8(c.address));
        field(login, "Wachtwoord")->setText(QString::fromUtf8(c.password));
        EXPECT_EQ(WindowHarness::visibleLabel(login, hint) != nullptr, c.hint);
        EXPECT_EQ(loginButton(login)->isEnabled(), c.enabled);
    }
}

TEST(LoginFlowTest, ASavedSessionNeverShowsTheStartingIndicator)
{
    WindowHarness window;
    window.harness.signIn();
    window.stop();

    window.harness.start();
    ASSERT_TRUE(window.session().hasSavedSession);
    window.start();
    bool startingShown = window.root().currentWidget() == window.root().startingView();
    QObject::connect(&window.root(), &QStackedWidget::currentChanged, &window.root(),
                     [&](int) { startingShown = startingShown || window.root().currentWidget() == window.root().startingView(); });
    EXPECT_EQ(window.root().currentWidget(), window.root().mailView());
    ASSERT_TRUE(waitUntil([&] { return window.session().state() == Kind::loggedIn; }, std::chrono::seconds(60)));
    EXPECT_FALSE(startingShown);
    EXPECT_EQ(window.root().currentWidget(), window.root().mailView());
}

TEST(LoginFlowTest, WithoutASavedSessionTheWindowShowsTutaStartenFirst)
{
    WindowHarness window;
    window.start();
    ASSERT_EQ(window.session().state(), Kind::starting);
    EXPECT_EQ(window.root().currentWidget(), window.root().startingView());
    EXPECT_TRUE(WindowHarness::visibleLabel(&window.root(), QStringLiteral("Tuta starten…")));
}

TEST(LoginFlowTest, AFailedWebClientReplacesTheWindowContent)
{
    WindowHarness window;
    window.start();
    window.waitForLogin();
    window.harness.control(QStringLiteral("post"), {QJsonObject{{QStringLiteral("kind"), QStringLiteral("failed")},
                                                                {QStringLiteral("message"), QStringLiteral("<b>worker</b> stopped")}}});
    ASSERT_TRUE(waitUntil([&] { return window.session().state().kind == Kind::failed; }));
    EXPECT_EQ(window.root().currentWidget(), window.root().failureView());
    EXPECT_EQ(window.root().failureView()->title(), QStringLiteral("Tuta kon niet starten"));
    EXPECT_EQ(window.root().failureView()->description(), QStringLiteral("<b>worker</b> stopped"));
    const QLabel *description = WindowHarness::visibleLabel(window.root().failureView(), QStringLiteral("<b>worker</b> stopped"));
    ASSERT_TRUE(description);
    EXPECT_EQ(description->textFormat(), Qt::PlainText);
}

TEST(LoginFlowTest, AfterALogoutTheFormStartsEmpty)
{
    WindowHarness window;
    window.start();
    QPointer<LoginView> first = window.waitForLogin();
    window.typeLogin(SessionHarness::demoAddress, SessionHarness::demoPassword);
    ASSERT_TRUE(waitUntil([&] { return window.session().state() == Kind::loggedIn; }));
    EXPECT_FALSE(window.root().loginView());
    runTask(window.session().logout());
    ASSERT_EQ(window.session().state(), Kind::loggedOut);
    LoginView *again = window.root().loginView();
    ASSERT_TRUE(again);
    EXPECT_FALSE(first) << "the form of the first sign-in is gone";
    EXPECT_TRUE(field(again, "E-mailadres")->text().isEmpty());
    EXPECT_TRUE(field(again, "Wachtwoord")->text().isEmpty());
}

} // namespace
