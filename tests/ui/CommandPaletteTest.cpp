/*
 * Each test puts the session into a known state (folder shown, mails selected, an action held,
 * search results), raises the session's palette flag and then types or clicks in the sheet that
 * appears. What is compared is the ordered list of command ids, the selected id and the recents
 * written to the settings. Expected lists use short forms such as "go:Projecten", which ids()
 * turns into the real ids that start with "go/" or "move/". The widgets follow the session through
 * the event loop, so drainEvents() or waitUntil() has to come between a change and the check that
 * depends on it.
 */
#include "DemoMailFixture.h"
#include "platform/Settings.h"
#include "ui/MailSheets.h"
#include "ui/MailView.h"
#include "ui/Sheet.h"
#include "ui/palette/CommandPalette.h"
#include "ui/palette/PaletteListModel.h"

#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// The command palette on the real window over the demo mailbox: which commands it shows in
// which order, its keys, and that a chosen command runs once, after the sheet has gone.

namespace {

using namespace std::chrono_literals;

// Opens, closes and reads the palette through the session's flags, as the application does,
// instead of building the widget on its own. The helpers can be const because they change the
// session and not the fixture.
class CommandPaletteTest : public DemoMailFixture {
protected:
    // Looked up anew on each call, since the sheet comes and goes with the session's flag. The
    // result is null while no palette sheet is up.
    CommandPalette *palette() const
    {
        Sheet *sheet = mailView().sheets()->palette();
        return sheet ? sheet->findChild<CommandPalette *>() : nullptr;
    }

    // The recents and the moves-only flag are set before the palette is shown, so it has them from
    // its first list on. The reference is good only while the sheet is up; call open() again after
    // closing it.
    CommandPalette &open(bool movesOnly = false, const QStringList &recents = {}) const
    {
        // Recents are kept as one text with an id on each line, the latest first. Writing them
        // each time, even as an empty text, wipes what an earlier palette of the same test left
        // behind.
        session().settings().setText(CommandPalette::recentsKey, recents.join(QLatin1Char('\n')));
        session().setPaletteMovesOnly(movesOnly);
        session().setShowingPalette(true);
        drainEvents();
        CommandPalette *shown = palette();
        EXPECT_TRUE(shown);
        return *shown;
    }

    // Lowers the flag without choosing a command, so nothing runs and the recents stay as they
    // are. The drained events let the window act on it before the next open().
    void close() const
    {
        session().setShowingPalette(false);
        drainEvents();
    }

    // Keeps the order of the rows, so one comparison checks both which commands are there and how
    // they are ranked.
    static QStringList shownIds(const CommandPalette &palette)
    {
        QStringList ids;
        for (const PaletteCommand &command : palette.shown())
            ids.append(command.id);
        return ids;
    }

    // A setting that was never written reads the same as an empty list of recents.
    QString recents() const { return session().settings().text(CommandPalette::recentsKey).value_or(QString()); }

    // An action with only its folder filled in is enough for the palette to offer "undoAction".
    void heldRemoval() const
    {
        Session::HeldAction held;
        held.folder = folderNamed(QStringLiteral("Inbox"));
        session().setHeld(held);
    }

    // The task returns at once and sends nothing; the test only needs the session to say that a
    // send is pending.
    void pendingICloudSend() const
    {
        session().setPendingICloudSend(Session::PendingICloudSend{
            Async::TaskHandle::start([](CancelToken) -> QCoro::Task<> { co_return; }), Compose::new_()});
    }
};

// The demo account's folders in the session's order.
const QStringList everyGoButInbox{"go:Nieuwsbrieven", "go:Concepten", "go:Gepland", "go:Verzonden", "go:Archief", "go:Spam",
                                  "go:Prullenbak", "go:2026", "go:Projecten"};
// Neither the folder shown, nor drafts, nor scheduled mail.
const QStringList everyMoveFromInbox{"move:Nieuwsbrieven", "move:Verzonden", "move:Archief", "move:Spam", "move:Prullenbak",
                                     "move:2026", "move:Projecten"};

// Takes the list by value, so the constants above stay whole. It describes a list from which a
// recent command has been lifted to the top: the others keep their order.
QStringList without(QStringList list, const QString &id)
{
    list.removeAll(id);
    return list;
}

// All cases run in one window, one after the other, so each has to set up its whole state and
// leave no palette open.
TEST_F(CommandPaletteTest, ShowsTheCommandsOfTheStateRankedByQueryAndRecents)
{
    enum class State { inboxNothingSelected, inboxOneReadMail, inboxTwoMails, feedUnreadNewsletter, heldRemovalAndICloudSend, searchResults };
    // The query is typed key by key into the open palette, and an empty one checks the list as it
    // opens. The expected list is complete and in order: a missing, extra or misplaced command
    // fails the case.
    struct Case {
        const char *name;
        State state;
        QStringList recents;
        const char *query;
        bool movesOnly;
        QStringList expected;
    };
    // What one selected mail brings, in table order. Of these only "new" is also there with
    // nothing selected; "archive", "delete", "unread" and "snooze" remain when two mails are
    // selected.
    const QStringList selectionCommands{"new", "reply", "replyAll", "forward", "archive", "delete", "unread", "snooze", "things", "copyLink"};
    // With a query, recents rank first and then the shorter title. For "proj", "Ga naar Projecten"
    // (17 characters) comes before "Verplaats naar Projecten" (24), until the move is a recent
    // command and goes on top. The search closes the list for any real query, but is left out when
    // only moves are offered, so there a word without a match gives an empty list. A query of
    // spaces counts as no query.
    const Case cases[] = {
        {"nothing selected", State::inboxNothingSelected, {}, "", false, QStringList{"new", "refresh", "settings"} + everyGoButInbox},
        {"one mail: every command in table order", State::inboxOneReadMail, {}, "", false,
         selectionCommands + QStringList{"refresh", "settings"} + everyGoButInbox + everyMoveFromInbox},
        {"archive then a folder used: the folder first, then archive", State::inboxOneReadMail, {"go:Projecten", "archive"}, "", false,
         QStringList{"go:Projecten", "archive"} + without(selectionCommands, "archive") + QStringList{"refresh", "settings"}
             + without(everyGoButInbox, "go:Projecten") + everyMoveFromInbox},
        {"only spaces: every command, recents first, no search", State::inboxOneReadMail, {"go:Projecten", "archive"}, "   ", false,
         QStringList{"go:Projecten", "archive"} + without(selectionCommands, "archive") + QStringList{"refresh", "settings"}
             + without(everyGoButInbox, "go:Projecten") + everyMoveFromInbox},
        {"a word: the shorter title first, the search last", State::inboxOneReadMail, {}, "proj", false,
         {"go:Projecten", "move:Projecten", "search"}},
        {"a word: a recent move outranks the shorter title", State::inboxOneReadMail, {"move:Projecten"}, "proj", false,
         {"move:Projecten", "go:Projecten", "search"}},
        {"a stale recent id is harmless", State::inboxOneReadMail, {"go/demo-mailsets/weg", "move:Projecten"}, "proj", false,
         {"move:Projecten", "go:Projecten", "search"}},
        {"no title matches: only the search", State::inboxOneReadMail, {}, "xyzzy", false, {"search"}},
        {"moves only", State::inboxOneReadMail, {}, "", true, everyMoveFromInbox},
        {"moves only, a word", State::inboxOneReadMail, {}, "proj", true, {"move:Projecten"}},
        {"moves only, no match: empty", State::inboxOneReadMail, {}, "xyzzy", true, {}},
        {"two mails: no reply, things or link", State::inboxTwoMails, {}, "", false,
         QStringList{"new", "archive", "delete", "unread", "snooze", "refresh", "settings"} + everyGoButInbox + everyMoveFromInbox},
        {"the newsletter folder", State::feedUnreadNewsletter, {}, "", false,
         QStringList{"new", "reply", "replyAll", "forward", "archive", "delete", "unread", "snooze", "things", "copyLink", "unsubscribe",
                     "nextFeed", "allRead", "refresh", "settings", "go:Inbox", "go:Concepten", "go:Gepland", "go:Verzonden", "go:Archief",
                     "go:Spam", "go:Prullenbak", "go:2026", "go:Projecten", "move:Inbox", "move:Verzonden", "move:Archief", "move:Spam",
                     "move:Prullenbak", "move:2026", "move:Projecten"}},
        {"a held removal is undone before a send", State::heldRemovalAndICloudSend, {}, "", false,
         QStringList{"new", "undoAction", "refresh", "settings"} + everyGoButInbox},
        {"search results: the shown folder is offered, no refresh", State::searchResults, {}, "", false,
         QStringList{"new", "settings", "go:Inbox"} + everyGoButInbox},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what showing a folder and selecting mails may leave alone. The held removal of
        // one case would otherwise still put "undoAction" into the list of the next.
        session().setHeld(std::nullopt);
        session().setPendingICloudSend(std::nullopt);
        session().setSearchResults(std::nullopt);
        switch (c.state) {
        case State::inboxNothingSelected:
            show(QStringLiteral("Inbox"));
            select({});
            break;
        case State::inboxOneReadMail:
            show(QStringLiteral("Inbox"));
            select({firstRow(false)});
            break;
        case State::inboxTwoMails:
            show(QStringLiteral("Inbox"));
            select({0, 1});
            break;
        case State::feedUnreadNewsletter:
            show(QStringLiteral("Nieuwsbrieven"));
            select({0});
            // Marked unread after the selection and not before it, because a selected mail is
            // opened and thereby becomes read.
            session().setUnread(true, {session().mails().first()});
            break;
        case State::heldRemovalAndICloudSend:
            show(QStringLiteral("Inbox"));
            select({});
            heldRemoval();
            // Both are set at once, yet the expected list has one undo command, the one for the
            // removal.
            pendingICloudSend();
            break;
        case State::searchResults:
            show(QStringLiteral("Inbox"));
            select({});
            // An empty list of results is still a search, unlike std::nullopt. The window then
            // shows results instead of the Inbox, which is why "go:Inbox" is offered and "refresh"
            // is not.
            session().setSearchResults(Session::Mails{});
            break;
        }
        // Lets the window settle on the new state, so the palette is opened on it and not on a
        // change still under way.
        drainEvents();
        CommandPalette &shown = open(c.movesOnly, ids(c.recents));
        QTest::keyClicks(shown.field(), QString::fromUtf8(c.query));
        EXPECT_EQ(shownIds(shown), ids(c.expected));
        // The first command is selected after every change of the query.
        EXPECT_EQ(shown.selection(), c.expected.isEmpty() ? std::nullopt : std::optional(ids(c.expected).first()));
        // The next case needs a new palette, with an empty field and its own recents.
        close();
    }
}

// Checks the texts a user reads, first with the demo account alone and then with an iCloud account
// added, when the folder commands get the account's name as subtitle.
TEST_F(CommandPaletteTest, TitlesSubtitlesAndHints)
{
    show(QStringLiteral("Inbox"));
    select({firstRow(true)});
    CommandPalette &shown = open();
    // The spaces around the word must not reach the title of the search command.
    QTest::keyClicks(shown.field(), QStringLiteral("  zomer  "));
    const PaletteCommand &search = shown.shown().last();
    EXPECT_EQ(search.id, QStringLiteral("search"));
    EXPECT_EQ(search.title, QStringLiteral("Zoek \u201Ezomer\u201D in alle mail"));
    // An empty query brings back the full list, where the commands looked up below are found;
    // "search" is not among them.
    shown.field()->clear();

    // Searches the rows shown at the moment of the call and returns a copy. An unknown id is
    // reported as a failure and gives an empty command, so the checks after it still run and fail
    // with their own message.
    const auto command = [&](const QString &id) {
        for (const PaletteCommand &each : shown.shown())
            if (each.id == id)
                return each;
        ADD_FAILURE() << "no command " << id.toStdString();
        return PaletteCommand{};
    };
    struct Hint {
        const char *id;
        const char *title;
        const char *shortcut;
    };
    // "unread" is missing here because its title depends on the selected mail; it is checked on
    // its own after the loop.
    const Hint hints[] = {
        {"new", "Nieuw bericht", "Ctrl+N"},
        {"reply", "Antwoord", "Ctrl+R"},
        {"replyAll", "Allen antwoorden", "Ctrl+Shift+R"},
        {"forward", "Stuur door", "Ctrl+Shift+F"},
        {"archive", "Archiveer", "A"},
        {"delete", "Verwijder", "Backspace"},
        {"snooze", "Snooze…", "S"},
        {"things", "Maak taak in Things", "Meta+Ctrl+T"},
        {"copyLink", "Kopieer link", "Ctrl+Alt+C"},
        {"refresh", "Haal nieuwe post op", "Ctrl+Shift+N"},
        {"settings", "Instellingen…", "Ctrl+,"},
    };
    for (const Hint &hint : hints) {
        SCOPED_TRACE(hint.id);
        const PaletteCommand found = command(QString::fromUtf8(hint.id));
        EXPECT_EQ(found.title, QString::fromUtf8(hint.title));
        EXPECT_EQ(found.shortcut, QString::fromUtf8(hint.shortcut));
        EXPECT_EQ(found.subtitle, std::nullopt);
    }
    // The selected mail was opened, so it is read now.
    EXPECT_EQ(command(QStringLiteral("unread")).title, QStringLiteral("Markeer als ongelezen"));
    EXPECT_EQ(command(QStringLiteral("unread")).shortcut, QStringLiteral("Ctrl+Shift+U"));
    EXPECT_EQ(command(ids({"go:Projecten"}).first()).title, QStringLiteral("Ga naar Projecten"));
    EXPECT_EQ(command(ids({"move:Projecten"}).first()).title, QStringLiteral("Verplaats naar Projecten"));
    EXPECT_EQ(command(ids({"move:Projecten"}).first()).subtitle, std::nullopt) << "no iCloud account";
    EXPECT_EQ(shown.field()->placeholderText(), QStringLiteral("Wat wil je doen?"));
    close();

    // With an iCloud account the folders come in groups named after their account.
    const QString user = QStringLiteral("jan@icloud.com");
    // Added while the palette is closed, so the next one is opened with both accounts in place.
    ListFixtures::addICloudAccount(session(), user);
    drainEvents();
    CommandPalette &grouped = open();
    // Takes the folder commands out of the list in the order shown, since their first two places
    // are checked.
    const QStringList goIds = [&] {
        QStringList gone;
        for (const PaletteCommand &each : grouped.shown())
            if (each.id.startsWith(QStringLiteral("go/")))
                gone.append(each.id);
        return gone;
    }();
    ASSERT_GE(goIds.size(), 2);
    // The folders that join the accounts come before those of either account.
    EXPECT_EQ(goIds.mid(0, 2), (QStringList{"go/unified/inbox", "go/unified/feed"}));
    // The tests go from the narrow prefix to the wide one: "go/icloud:" and "go/unified/" ids also
    // start with "go/", so the Tuta branch has to come last. Commands that are not about folders,
    // such as "new", match no branch and are not checked.
    for (const PaletteCommand &each : grouped.shown()) {
        SCOPED_TRACE(each.id.toStdString());
        if (each.id.startsWith(QStringLiteral("go/unified/"))) {
            EXPECT_EQ(each.subtitle, std::nullopt);
        } else if (each.id.startsWith(QStringLiteral("go/icloud:"))) {
            EXPECT_EQ(each.subtitle, user);
        } else if (each.id.startsWith(QStringLiteral("go/")) || each.id.startsWith(QStringLiteral("move/"))) {
            EXPECT_EQ(each.subtitle, QStringLiteral("Tuta"));
        }
    }
    // A folder id is a list of parts; the command id is "go/" followed by those parts joined with
    // slashes.
    EXPECT_TRUE(goIds.contains(QStringLiteral("go/") + ICloudMail::folderId(user, QStringLiteral("Projecten")).join(QLatin1Char('/'))));
    close();
    // Set before the palette is shown, as in open(), because the flag decides the text of the
    // field.
    session().setPaletteMovesOnly(true);
    session().setShowingPalette(true);
    drainEvents();
    EXPECT_EQ(palette()->field()->placeholderText(), QStringLiteral("Verplaats naar…"));
    EXPECT_EQ(palette()->field()->accessibleName(), QStringLiteral("Verplaats naar…"));
}

// Walks three rows with the arrow keys while the focus stays in the text field, then takes the
// selected row away and at last empties the list.
TEST_F(CommandPaletteTest, UpAndDownStopAtTheEndsAndStartFromEitherEnd)
{
    show(QStringLiteral("Inbox"));
    select({firstRow(false)});
    CommandPalette &shown = open();
    QTest::keyClicks(shown.field(), QStringLiteral("proj"));
    const QStringList rows = ids({"go:Projecten", "move:Projecten", "search"});
    ASSERT_EQ(shownIds(shown), rows);
    struct Step {
        Qt::Key key;
        int row;
    };
    // Each step gives the row expected after its key. Starting on row 0, Up stays on 0, two times
    // Down goes to 1 and 2, another Down stays on 2 and Up returns to 1: the ends do not wrap
    // around.
    const Step steps[] = {{Qt::Key_Up, 0}, {Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1}};
    for (const Step &step : steps) {
        QTest::keyClick(shown.field(), step.key);
        EXPECT_EQ(shown.selection(), rows.at(step.row));
        EXPECT_EQ(shown.list()->currentIndex().row(), step.row) << "the list shows the selection";
        EXPECT_EQ(shown.field()->cursorPosition(), 4) << "the keys do not move the caret";
    }

    // A selected command the session takes away: Up starts from the last row, Down from the first.
    for (const auto &[key, row] : {std::pair{Qt::Key_Up, 1}, std::pair{Qt::Key_Down, 0}}) {
        // Moves are offered only with a mail selected, so this brings "move:Projecten" back after
        // the previous round took it away.
        session().setSelectedMailIDs({session().mails().at(firstRow(false)).id});
        drainEvents();
        ASSERT_EQ(shownIds(shown), rows);
        // Reaches row 1 from any of the three rows: two times Up ends on row 0 at the latest, and
        // Down goes one further. The second round needs this, as the first one ends on "search".
        for (Qt::Key to : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Down})
            QTest::keyClick(shown.field(), to);
        ASSERT_EQ(shown.selection(), rows.at(1));
        // Without a selected mail "move:Projecten" leaves the list, and two rows remain.
        session().setSelectedMailIDs({});
        drainEvents();
        ASSERT_EQ(shownIds(shown), ids({"go:Projecten", "search"}));
        EXPECT_EQ(shown.selection(), rows.at(1)) << "kept by id while not shown";
        EXPECT_FALSE(shown.list()->currentIndex().isValid());
        // The selected id has no row now, so the key counts from an end: Up selects row 1,
        // "search", and Down row 0, "go:Projecten".
        QTest::keyClick(shown.field(), key);
        EXPECT_EQ(shown.selection(), ids({"go:Projecten", "search"}).at(row));
    }

    // An empty list: nothing to select, Return runs nothing.
    close();
    // A mail is selected so that there are moves to filter; the list below is then empty because
    // of the query.
    session().setSelectedMailIDs({session().mails().at(firstRow(false)).id});
    drainEvents();
    CommandPalette &moves = open(true);
    QTest::keyClicks(moves.field(), QStringLiteral("xyzzy"));
    ASSERT_TRUE(moves.shown().isEmpty());
    // Return on an empty list must also leave the palette open, which the last check confirms.
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Return})
        QTest::keyClick(moves.field(), key);
    EXPECT_EQ(moves.selection(), std::nullopt);
    EXPECT_TRUE(session().showingPalette());
}

TEST_F(CommandPaletteTest, ListFollowsTheSessionKeepingTheSelectionById)
{
    show(QStringLiteral("Inbox"));
    select({});
    CommandPalette &shown = open();
    // With nothing selected the list starts with "new", "refresh" and "settings", so two steps
    // down reach the third.
    QTest::keyClick(shown.field(), Qt::Key_Down);
    QTest::keyClick(shown.field(), Qt::Key_Down);
    ASSERT_EQ(shown.selection(), QStringLiteral("settings"));
    // A selection that arrives late brings its commands; "Instellingen…" stays selected.
    select({firstRow(false)});
    // The new commands push "settings" from row 2 to row 11. A selection kept by row would now be
    // on "replyAll".
    EXPECT_TRUE(shownIds(shown).contains(QStringLiteral("reply")));
    EXPECT_EQ(shown.selection(), QStringLiteral("settings"));
    EXPECT_EQ(shown.list()->currentIndex().data(PaletteListModel::idRole).toString(), QStringLiteral("settings"));

    // A change that leaves the commands as they look keeps the list where it is.
    QSignalSpy resets(shown.list()->model(), &QAbstractItemModel::modelReset);
    // A notice changes the session but no command. Resetting the model for it would clear the
    // view's current row.
    session().showNotice(QStringLiteral("Iets anders"));
    drainEvents();
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(CommandPaletteTest, AChosenCommandRunsOnceAfterTheSheetClosedAndIsRemembered)
{
    show(QStringLiteral("Inbox"));
    select({firstRow(false)});
    const Folder target = folderNamed(QStringLiteral("Projecten"));
    CommandPalette &shown = open(false, {"archive"});
    // Turns null when the sheet is deleted, so the slot below can ask for it at any time.
    QPointer<Sheet> sheet = mailView().sheets()->palette();
    int runs = 0;
    bool sheetGoneWhenRun = false;
    // The change of folder is the effect of the "go" command, so counting it counts the runs. At
    // that moment the slot also notes whether the sheet had gone.
    const auto connection = QObject::connect(&session(), &Session::selectedFolderChanged, [&] {
        ++runs;
        sheetGoneWhenRun = !sheet || !sheet->isVisible();
    });
    QTest::keyClicks(shown.field(), QStringLiteral("ga naar proj"));
    ASSERT_EQ(shown.selection(), ids({"go:Projecten"}).first());
    QTest::keyClick(shown.field(), Qt::Key_Return);
    // A second Return while the sheet is still on its way out must not run the command again.
    if (sheet && sheet->isVisible())
        QTest::keyClick(shown.field(), Qt::Key_Return);
    EXPECT_EQ(runs, 0) << "nothing runs while the palette is open";
    ASSERT_TRUE(waitUntil([&] { return runs > 0; }));
    // Handles what is still queued before the slot is taken off, so that a second run would be
    // counted. The slot refers to locals and would also count the show() further down.
    drainEvents();
    QObject::disconnect(connection);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(sheetGoneWhenRun);
    EXPECT_EQ(session().selectedFolder(), target);
    EXPECT_FALSE(session().showingPalette());
    // The command just run goes in front of "archive", which was there already.
    EXPECT_EQ(recents(), ids({"go:Projecten", "archive"}).join(QLatin1Char('\n')));

    // Searching is not remembered; Escape runs nothing.
    show(QStringLiteral("Inbox"));
    // Starts from "archive" alone, so a remembered search would show as a second line.
    CommandPalette &again = open(false, {"archive"});
    QTest::keyClicks(again.field(), QStringLiteral(" xyzzy "));
    QTest::keyClick(again.field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return session().searchText() == QStringLiteral("xyzzy"); }));
    EXPECT_EQ(recents(), QStringLiteral("archive"));
    // Emptied again, so that the check after Escape can tell whether that palette started a
    // search.
    session().setSearchText(QString());
    CommandPalette &escaped = open(false, {});
    QTest::keyClicks(escaped.field(), QStringLiteral("xyzzy"));
    QTest::keyClick(escaped.field(), Qt::Key_Escape);
    drainEvents();
    EXPECT_FALSE(session().showingPalette());
    EXPECT_EQ(session().searchText(), QString());
    EXPECT_EQ(recents(), QString());
}

TEST_F(CommandPaletteTest, AClickSelectsARowAndADoubleClickRunsIt)
{
    show(QStringLiteral("Inbox"));
    select({});
    CommandPalette &shown = open();
    QListView *list = shown.list();
    // With nothing selected "new", "refresh" and "settings" take rows 0 to 2, so row 3 is the
    // first folder, Nieuwsbrieven.
    const QModelIndex fourth = list->model()->index(3, 0);
    // Sent to the viewport, the widget that receives the mouse in an item view and whose
    // coordinates visualRect() uses.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(fourth).center());
    EXPECT_EQ(shown.selection(), fourth.data(PaletteListModel::idRole).toString());
    EXPECT_TRUE(shown.field()->hasFocus()) << "the keys stay with the text field";
    const Folder target = folderNamed(QStringLiteral("Nieuwsbrieven"));
    ASSERT_EQ(fourth.data(PaletteListModel::idRole).toString(), ids({"go:Nieuwsbrieven"}).first());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(fourth).center());
    ASSERT_TRUE(waitUntil([&] { return session().selectedFolder() == target; }));
    EXPECT_FALSE(session().showingPalette());
}

// Both commands open something of their own, which has to wait until the palette's sheet is out of
// the way.
TEST_F(CommandPaletteTest, SettingsAndSnoozeOpenTheirWindowsOnceThePaletteIsGone)
{
    show(QStringLiteral("Inbox"));
    select({firstRow(false)});
    CommandPalette &settings = open();
    QTest::keyClicks(settings.field(), QStringLiteral("instellingen"));
    ASSERT_EQ(settings.selection(), QStringLiteral("settings"));
    QTest::keyClick(settings.field(), Qt::Key_Return);
    // The settings window may not exist until it is first asked for, so the pointer is tested
    // before its visibility.
    ASSERT_TRUE(waitUntil([&] { return window.app().settingsWindow() && window.app().settingsWindow()->isVisible(); }));
    // Closed before the main window is asked for its next palette.
    window.app().settingsWindow()->close();

    CommandPalette &snooze = open();
    QTest::keyClicks(snooze.field(), QStringLiteral("snooze"));
    QTest::keyClick(snooze.field(), Qt::Key_Return);
    // The snooze sheet belongs to the same set of sheets as the palette, so its presence together
    // with the absence of the palette shows that one took the other's place.
    ASSERT_TRUE(waitUntil([&] { return mailView().sheets()->snooze() != nullptr; }));
    EXPECT_TRUE(session().snoozing());
    EXPECT_FALSE(mailView().sheets()->palette());
}

} // namespace
