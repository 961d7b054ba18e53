#include "SessionDovecot.h"
#include "WindowHarness.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"
#include "ui/SettingsWindow.h"
#include "ui/settings/ICloudSettings.h"
#include "ui/settings/SettingsView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// The iCloud section of the settings against the run's Dovecot: the session's answers as the
// section shows them, and a window closed while an account is being added.
// dovecot users: settings.wrong@localhost settings.add@localhost settings.close@localhost

namespace {

TEST(ICloudSettingsAddressTest, OnlySpacesAndTabsAroundTheAddressGo)
{
    const struct {
        QString typed;
        QString user;
    } cases[] = {
        {QStringLiteral(" \tjan@icloud.com \t"), QStringLiteral("jan@icloud.com")},
        {QStringLiteral("jan@icloud.com\n"), QStringLiteral("jan@icloud.com\n")},
        {QStringLiteral("\r\njan@icloud.com"), QStringLiteral("\r\njan@icloud.com")},
        {QStringLiteral("\u00a0jan@icloud.com"), QStringLiteral("\u00a0jan@icloud.com")},
        {QStringLiteral("jan @icloud.com"), QStringLiteral("jan @icloud.com")},
        {QStringLiteral(" \t "), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ICloudSettings::trimmedAddress(c.typed), c.user) << c.typed.toStdString();
}

class ICloudSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.harness.environment.icloudServer = sessionDovecot();
        window.start();
        window.app().showSettings();
        drainEvents();
        settingsWindow = window.app().settingsWindow();
        ASSERT_TRUE(settingsWindow);
        section = settingsWindow->view()->icloud();
    }

    Session &session() const { return window.session(); }

    void type(const QString &address, const QString &password) const
    {
        section->addressField()->clear();
        QTest::keyClicks(section->addressField(), address);
        section->passwordField()->clear();
        QTest::keyClicks(section->passwordField(), password);
    }

    // Presses "Voeg toe" and waits for the session's answer.
    void add() const
    {
        ASSERT_TRUE(section->addButton()->isEnabled());
        QTest::mouseClick(section->addButton(), Qt::LeftButton);
        EXPECT_TRUE(section->busy());
        EXPECT_FALSE(section->addButton()->isEnabled());
        ASSERT_TRUE(waitUntil([&] { return !section->busy(); }, std::chrono::seconds(20)));
        drainEvents();
    }

    WindowHarness window;
    QPointer<SettingsWindow> settingsWindow;
    ICloudSettings *section = nullptr;
};

TEST_F(ICloudSettingsTest, AWrongPasswordKeepsBothFieldsAndShowsTheHint)
{
    LogCapture log;
    ASSERT_TRUE(section->addForm()->isVisible());
    EXPECT_FALSE(section->addMoreButton()->isVisible());
    EXPECT_EQ(section->passwordField()->echoMode(), QLineEdit::Password);
    type(QStringLiteral("settings.wrong@localhost"), QStringLiteral("geheim-en-fout"));
    add();
    EXPECT_EQ(section->error(),
        std::optional<QString>(QStringLiteral("Inloggen mislukt. Gebruik een app-specifiek wachtwoord, niet je Apple-wachtwoord.")));
    EXPECT_TRUE(section->errorLabel()->isVisible());
    EXPECT_EQ(section->errorLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(section->addressField()->text(), QStringLiteral("settings.wrong@localhost"));
    EXPECT_EQ(section->passwordField()->text(), QStringLiteral("geheim-en-fout"));
    EXPECT_TRUE(session().icloudAccounts().isEmpty());
    for (const LogCapture::Line &line : log.lines())
        EXPECT_FALSE(line.text.contains(QStringLiteral("geheim-en-fout"))) << line.text.toStdString();

    // The next attempt clears the old text as soon as it starts.
    QTest::mouseClick(section->addButton(), Qt::LeftButton);
    EXPECT_FALSE(section->errorLabel()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !section->busy(); }, std::chrono::seconds(20)));
}

TEST_F(ICloudSettingsTest, ARightPasswordAddsTheRowAndFoldsTheFormOnceAndOnlyOnce)
{
    const QString user = QStringLiteral("settings.add@localhost");
    // An address without "@" or an empty password cannot be sent.
    type(QStringLiteral("settings.add"), QStringLiteral("pw-") + user);
    EXPECT_FALSE(section->addButton()->isEnabled());
    type(user, QString());
    EXPECT_FALSE(section->addButton()->isEnabled());

    // Blanks around the address are no part of it.
    type(QStringLiteral(" \t") + user + QStringLiteral("  "), QStringLiteral("pw-") + user);
    add();
    EXPECT_FALSE(section->error());
    ASSERT_EQ(session().icloudAccounts().size(), 1);
    EXPECT_EQ(session().icloudAccounts().first()->user(), user);
    EXPECT_EQ(section->shownAccounts(), QStringList{user});
    EXPECT_FALSE(section->addForm()->isVisible());
    EXPECT_TRUE(section->addMoreButton()->isVisible());
    EXPECT_TRUE(section->addressField()->text().isEmpty());
    EXPECT_TRUE(section->passwordField()->text().isEmpty());

    // The same address again, in other letters.
    QTest::mouseClick(section->addMoreButton(), Qt::LeftButton);
    ASSERT_TRUE(section->addForm()->isVisible());
    EXPECT_FALSE(section->addMoreButton()->isVisible());
    type(QStringLiteral("Settings.Add@localhost"), QStringLiteral("pw-") + user);
    add();
    EXPECT_EQ(section->error(), std::optional<QString>(QStringLiteral("Dit account staat er al.")));
    EXPECT_TRUE(section->addForm()->isVisible());
    EXPECT_EQ(session().icloudAccounts().size(), 1);

    // Removing the last account shows the form again.
    QTest::mouseClick(section->removeButton(user), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return session().icloudAccounts().isEmpty(); }, std::chrono::seconds(20)));
    drainEvents();
    EXPECT_TRUE(section->shownAccounts().isEmpty());
    EXPECT_TRUE(section->addForm()->isVisible());
}

TEST_F(ICloudSettingsTest, ClosingTheWindowDuringAnAddEndsWell)
{
    const QString user = QStringLiteral("settings.close@localhost");
    type(user, QStringLiteral("pw-") + user);
    QTest::mouseClick(section->addButton(), Qt::LeftButton);
    drainEvents(); // the request is under way: the session is signing in
    ASSERT_TRUE(section->busy());
    settingsWindow->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(settingsWindow.isNull());
    // The session finishes the add; nothing is left to show its answer.
    ASSERT_TRUE(waitUntil([&] { return session().icloudAccounts().size() == 1; }, std::chrono::seconds(20)));
    QTest::qWait(200);
    drainEvents();
    window.app().showSettings();
    drainEvents();
    EXPECT_EQ(window.app().settingsWindow()->view()->icloud()->shownAccounts(), QStringList{user});
}

} // namespace
