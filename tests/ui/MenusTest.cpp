#include "WindowHarness.h"
#include "support/RunTask.h"
#include "ui/MainMenus.h"
#include "ui/TextStyles.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// The menu items over the session's state: enabled states, the undo title, and that a
// shortcut fires only while its item is enabled.

namespace {

using Kind = Session::State::Kind;

Folder inbox()
{
    Folder folder;
    folder.id = {QStringLiteral("sets"), QStringLiteral("inbox")};
    folder.name = QStringLiteral("Inbox");
    folder.kind = Folder::Kind::inbox;
    folder.entries = QStringLiteral("entries-inbox");
    return folder;
}

Session::HeldAction held()
{
    Session::HeldAction action;
    action.folder = inbox();
    return action;
}

class MenusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.start();
        window.harness.signIn();
        ASSERT_EQ(window.session().state(), Kind::loggedIn);
        drainEvents();
    }

    QAction *item(const char *title) const { return window.window().menus()->item(QString::fromUtf8(title)); }

    // The menus re-read the session once per turn of the event loop.
    void settle() const { drainEvents(); }

    WindowHarness window;
};

TEST_F(MenusTest, EnabledStatesFollowStateComposeAndSnoozing)
{
    struct Case {
        const char *name;
        std::function<void(Session &)> set;
        bool palette;
        bool refresh;
        bool logout;
    };
    const Case cases[] = {
        {"signed in, no folder", [](Session &) {}, true, false, true},
        {"signed in, a folder", [](Session &s) { s.selectFolder(inbox()); }, true, true, true},
        {"search results shown", [](Session &s) {
             s.selectFolder(inbox());
             s.setSearchResults(Session::Mails{});
         }, true, false, true},
        {"compose open", [](Session &s) { s.setCompose(Compose::new_()); }, false, false, true},
        {"snooze sheet", [](Session &s) { s.setSnoozing(true); }, false, false, true},
        {"signed out", [](Session &s) { s.setState(Kind::loggedOut); }, true, false, false},
        {"signing in", [](Session &s) { s.setState(Kind::loggingIn); }, true, false, false},
        {"second factor", [](Session &s) { s.setState(Kind::waitingForSecondFactor); }, true, false, false},
        {"failed", [](Session &s) { s.setState(Session::State::failed(QStringLiteral("kapot"))); }, true, false, false},
    };
    Session &session = window.session();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        session.setState(Kind::loggedIn);
        session.setCompose(std::nullopt);
        session.setSnoozing(false);
        session.setSearchResults(std::nullopt);
        session.selectFolder(std::nullopt);
        c.set(session);
        settle();
        EXPECT_EQ(item("Opdrachten…")->isEnabled(), c.palette);
        EXPECT_EQ(item("Haal nieuwe post op")->isEnabled(), c.refresh);
        EXPECT_EQ(item("Uitloggen")->isEnabled(), c.logout);
        // Without a selection no mail command is offered.
        for (const char *title : {"Antwoord", "Allen antwoorden", "Stuur door", "Maak taak in Things", "Kopieer link",
                                  "Afmelden voor nieuwsbrief", "Markeer als gelezen", "Verplaats naar", "Snooze…", "Archiveer", "Verwijder"})
            EXPECT_FALSE(item(title)->isEnabled()) << title;
    }
}

TEST_F(MenusTest, TheUndoTitleNamesWhatCtrlZUndoes)
{
    struct Case {
        const char *name;
        bool held;
        bool compose;
        bool icloudSend;
        const char *title;
    };
    const Case cases[] = {
        {"nothing", false, false, false, "Herstel"},
        {"a held removal", true, false, false, "Ongedaan maken"},
        {"a held removal under a compose", true, true, false, "Herstel"},
        {"an iCloud send waiting", false, false, true, "Verzenden ongedaan maken"},
        {"a held removal and a send", true, false, true, "Ongedaan maken"},
        {"a send under a compose", false, true, true, "Herstel"},
    };
    Session &session = window.session();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        session.setHeld(c.held ? std::optional(held()) : std::nullopt);
        session.setCompose(c.compose ? std::optional(Compose::new_()) : std::nullopt);
        session.setPendingICloudSend(c.icloudSend ? std::optional(Session::PendingICloudSend{
                                                        Async::TaskHandle::start([](CancelToken) -> QCoro::Task<> { co_return; }), Compose::new_()})
                                                  : std::nullopt);
        settle();
        EXPECT_EQ(item("Ongedaan maken")->text(), QString::fromUtf8(c.title));
    }
}

TEST_F(MenusTest, AShortcutFiresOnlyWhileItsItemIsEnabled)
{
    Session &session = window.session();
    window.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.window()));

    session.setSnoozing(true);
    settle();
    QTest::keyClick(&window.window(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(session.showingPalette()) << "Ctrl+K is off while the snooze sheet shows";

    session.setSnoozing(false);
    settle();
    window.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.window()));
    QTest::keyClick(&window.window(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(session.showingPalette());
}

TEST_F(MenusTest, CtrlZUndoesTypingUnlessARemovalIsHeld)
{
    Session &session = window.session();
    auto *field = new QLineEdit(window.root().mailView()->searchSlot());
    window.root().mailView()->searchSlot()->layout()->addWidget(field);
    field->show();
    window.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.window()));
    field->setFocus();
    QSignalSpy undone(item("Ongedaan maken"), &QAction::triggered);

    QTest::keyClicks(field, QStringLiteral("abc"));
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QString()) << "the field undoes its own typing";
    EXPECT_EQ(undone.count(), 0);

    QTest::keyClicks(field, QStringLiteral("abc"));
    session.setHeld(held());
    settle();
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("abc")) << "the held removal takes Ctrl+Z";
    EXPECT_EQ(undone.count(), 1);
}

TEST_F(MenusTest, MoveTargetsShowFolderNamesVerbatim)
{
    EXPECT_EQ(TextStyles::verbatimTitle(QStringLiteral("Zaken & Co")), QStringLiteral("Zaken && Co"));
    EXPECT_EQ(TextStyles::verbatimTitle(QStringLiteral("&&")), QStringLiteral("&&&&"));
}

} // namespace
