#include "WindowHarness.h"

#include "support/RunTask.h"

#include <QTest>
#include <gtest/gtest.h>

WindowHarness::WindowHarness() = default;

WindowHarness::~WindowHarness()
{
    stop();
}

MavrelApp &WindowHarness::start(MavrelApp::QuitLimits limits)
{
    Session &session = harness.start();
    m_app = std::make_unique<MavrelApp>(session, limits);
    m_app->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_app->mainWindow()));
    return *m_app;
}

void WindowHarness::stop()
{
    m_app.reset();
    harness.stop();
}

LoginView *WindowHarness::waitForLogin()
{
    EXPECT_TRUE(harness.waitForWorker());
    EXPECT_TRUE(waitUntil([this] { return root().loginView() && root().currentWidget() == root().loginView(); }));
    return root().loginView();
}

void WindowHarness::typeLogin(const QString &address, const QString &password)
{
    LoginView *login = root().loginView();
    auto *addressField = named<QLineEdit>(login, QStringLiteral("E-mailadres"));
    auto *passwordField = named<QLineEdit>(login, QStringLiteral("Wachtwoord"));
    addressField->clear();
    QTest::keyClicks(addressField, address);
    passwordField->clear();
    QTest::keyClicks(passwordField, password);
    QTest::keyClick(passwordField, Qt::Key_Return);
}

QLabel *WindowHarness::visibleLabel(QWidget *parent, const QString &text)
{
    const auto labels = parent->findChildren<QLabel *>();
    for (QLabel *label : labels)
        if (label->isVisible() && label->text() == text)
            return label;
    return nullptr;
}
