#include "ListFixtures.h"
#include "WindowHarness.h"
#include "support/RunTask.h"
#include "ui/ListKeys.h"
#include "ui/ListStatusBar.h"
#include "ui/MailListColumn.h"
#include "ui/MailListModel.h"
#include "ui/MailListView.h"
#include "ui/NamedColors.h"
#include "ui/SearchFooter.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// The list column on the real window over the real session, bridge and stand-in web client.

namespace {


class ListColumnTest : public ListFixtures::SignedInWindowTest {
protected:
    MailListColumn &column() const { return *mailView().listColumn(); }
    MailListView &list() const { return *column().list(); }
    MailListModel &model() const { return *list().mailModel(); }

    Folder folderNamed(const QString &name) const
    {
        for (const Folder &folder : session().folders())
            if (folder.name == name || folder.displayName() == name)
                return folder;
        ADD_FAILURE() << "no folder " << name.toStdString();
        return {};
    }

    // Selects a folder and waits until its list has loaded.
    void open(const Folder &folder) const
    {
        session().selectFolder(folder);
        ASSERT_TRUE(waitUntil([this] { return !session().isLoadingList() && !session().listIsStale(); }));
        drainEvents();
    }

    Id selectedInView() const
    {
        const auto rows = list().selectionModel()->selectedRows();
        return rows.size() == 1 ? model().mailAt(rows.first().row()).id : Id();
    }

};

TEST_F(ListColumnTest, FolderSwitchShowsCachedRowsThenTheLoadedOnesKeepingTheSelection)
{
    open(folderNamed(QStringLiteral("Nieuwsbrieven")));
    const Folder inbox = folderNamed(QStringLiteral("Inbox"));
    const QList<MailSummary> cached{ListFixtures::mail(QStringLiteral("cached"), QStringLiteral("Uit Cache"), QStringLiteral("Bewaard"), false)};
    session().cache.store(cached, inbox);
    session().selectFolder(inbox);
    // At once, from the cache.
    ASSERT_EQ(model().rowCount(), 1);
    EXPECT_EQ(model().mailAt(0).subject, QStringLiteral("Bewaard"));
    ASSERT_TRUE(waitUntil([this] { return !session().isLoadingList() && model().rowCount() > 1; }));
    EXPECT_EQ(column().title()->text(), inbox.displayName());

    const MailSummary chosen = model().mailAt(2);
    session().setSelectedMailIDs({chosen.id});
    drainEvents();
    list().verticalScrollBar()->setValue(list().verticalScrollBar()->maximum() / 2);
    const int scroll = list().verticalScrollBar()->value();

    // A fresh list with a new mail on top and one gone: patched, not reset.
    QList<MailSummary> fresh = session().mails();
    fresh.removeLast();
    fresh.prepend(ListFixtures::mail(QStringLiteral("new"), QStringLiteral("Nieuw Bericht"), QStringLiteral("Net binnen"), true));
    QSignalSpy resets(&model(), &QAbstractItemModel::modelReset);
    QSignalSpy writes(&session(), &Session::selectionChanged);
    session().setMails(fresh);
    drainEvents();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(writes.count(), 0);
    EXPECT_EQ(selectedInView(), chosen.id);
    EXPECT_EQ(model().mailAt(list().currentIndex().row()).id, chosen.id);
    EXPECT_EQ(session().selectedMailIDs(), Session::IdSet{chosen.id});
    EXPECT_NEAR(list().verticalScrollBar()->value(), scroll, model().rowCount() > 0 ? list().sizeHintForRow(0) + 1 : 1);
}

TEST_F(ListColumnTest, FreshListsArePatchedIntoExactlyTheNewRows)
{
    using ListFixtures::mail;
    QList<MailSummary> base;
    for (int n = 0; n < 300; ++n)
        base.append(mail(QString::number(n), QStringLiteral("Afzender %1").arg(n), QStringLiteral("Bericht %1").arg(n), n % 2 == 0));
    const auto fresh = [](int n) { return mail(QStringLiteral("new-%1").arg(n), QStringLiteral("Nieuw"), QStringLiteral("Nieuw"), true); };
    struct Case {
        const char *name;
        std::function<QList<MailSummary>(QList<MailSummary>)> change;
        bool reset;
    };
    const Case cases[] = {
        {"new on top, gone at the end", [&](QList<MailSummary> l) { l.remove(290, 10); for (int n = 0; n < 10; ++n) l.prepend(fresh(n)); return l; }, false},
        {"gone in the middle", [](QList<MailSummary> l) { l.remove(100, 30); return l; }, false},
        {"new in the middle", [&](QList<MailSummary> l) { l.insert(150, fresh(1)); l.insert(20, fresh(2)); return l; }, false},
        {"one marked read", [](QList<MailSummary> l) { l[7].unread = false; l[8].subject = QStringLiteral("Ander"); return l; }, false},
        {"one moved far up", [](QList<MailSummary> l) { l.move(250, 3); return l; }, false},
        {"one moved far down", [](QList<MailSummary> l) { l.move(3, 250); return l; }, false},
        {"two swapped", [](QList<MailSummary> l) { l.swapItemsAt(10, 11); return l; }, false},
        {"gone everywhere", [](QList<MailSummary> l) { for (int n = 290; n >= 0; n -= 7) l.removeAt(n); return l; }, false},
        {"reversed", [](QList<MailSummary> l) { std::reverse(l.begin(), l.end()); return l; }, true},
        {"nothing shared", [&](QList<MailSummary>) { QList<MailSummary> l; for (int n = 0; n < 300; ++n) l.append(fresh(n)); return l; }, true},
        {"emptied", [](QList<MailSummary>) { return QList<MailSummary>(); }, true},
    };
    QAbstractItemModelTester tester(&model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    for (const Case &c : cases) {
        session().setMails(base);
        const QList<MailSummary> target = c.change(base);
        session().setMails(target);
        EXPECT_EQ(model().mails(), target) << c.name;
        EXPECT_EQ(model().lastApplyReset(), c.reset) << c.name;
        for (qsizetype i = 0; i < target.size(); i += 37)
            EXPECT_EQ(model().row(target.at(i).id), int(i)) << c.name;
    }
}

TEST_F(ListColumnTest, ASnoozedMailGetsItsTallerRowKeepingTheSelection)
{
    open(folderNamed(QStringLiteral("Inbox")));
    ASSERT_GE(model().rowCount(), 3);
    const MailSummary chosen = model().mailAt(1);
    session().setSelectedMailIDs({chosen.id});
    drainEvents();
    const int plain = list().visualRect(model().index(2)).height();
    auto snoozes = session().snoozes();
    snoozes.snooze(model().mailAt(2).id, Date::now().addingSeconds(86400));
    session().setSnoozes(snoozes);
    drainEvents();
    EXPECT_FALSE(list().uniformItemSizes());
    EXPECT_GT(list().visualRect(model().index(2)).height(), plain);
    EXPECT_EQ(list().visualRect(model().index(0)).height(), plain);
    EXPECT_EQ(selectedInView(), chosen.id);
    EXPECT_TRUE(model().mailRow(2).snoozedUntil);
}

TEST_F(ListColumnTest, SelectionRunsBothWaysWithOneWritePerChange)
{
    open(folderNamed(QStringLiteral("Inbox")));
    ASSERT_GE(model().rowCount(), 3);
    const Id first = model().mailAt(0).id;
    const Id third = model().mailAt(2).id;

    session().setSelectedMailIDs({first, third});
    drainEvents();
    EXPECT_EQ(list().selectionModel()->selectedRows().size(), 2);
    EXPECT_TRUE(list().selectionModel()->isRowSelected(0, {}));
    EXPECT_TRUE(list().selectionModel()->isRowSelected(2, {}));

    QSignalSpy writes(&session(), &Session::selectionChanged);
    list().setFocus();
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, list().visualRect(model().index(1)).center());
    drainEvents();
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(session().selectedMailIDs(), Session::IdSet{model().mailAt(1).id});

    writes.clear();
    QTest::keyClick(&list(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(session().selectedMailIDs().size(), model().rowCount());
}

TEST_F(ListColumnTest, SingleKeysAreTakenOnlyWithoutCommandControlOrOption)
{
    ListKeys keys(session());
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool handled;
    };
    const Case cases[] = {
        {"Delete", Qt::Key_Backspace, {}, true},
        {"Forward Delete", Qt::Key_Delete, {}, true},
        {"Delete with Shift", Qt::Key_Backspace, Qt::ShiftModifier, true},
        {"a", Qt::Key_A, {}, true},
        {"A with Shift", Qt::Key_A, Qt::ShiftModifier, true},
        {"m", Qt::Key_M, {}, true},
        {"s", Qt::Key_S, {}, true},
        {"a with Command", Qt::Key_A, Qt::ControlModifier, false},
        {"a with Control", Qt::Key_A, Qt::MetaModifier, false},
        {"a with Option", Qt::Key_A, Qt::AltModifier, false},
        {"Delete with Command", Qt::Key_Backspace, Qt::ControlModifier, false},
        {"s with Option", Qt::Key_S, Qt::AltModifier, false},
        {"b", Qt::Key_B, {}, false},
        {"Space", Qt::Key_Space, {}, false},
    };
    for (const Case &c : cases) {
        const QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        const QKeyEvent repeat(QEvent::KeyPress, c.key, c.modifiers, QString(), true);
        EXPECT_EQ(keys.handleListKey(press), c.handled) << c.name;
        EXPECT_EQ(keys.handleListKey(repeat), c.handled) << c.name << " repeated";
    }
    // "s" without an actionable selection is swallowed and opens nothing.
    session().setSelectedMailIDs({});
    QTest::keyClick(&list(), Qt::Key_S);
    EXPECT_FALSE(session().snoozing());
}

TEST_F(ListColumnTest, SpaceJumpsOnlyInTheNewsletterFolder)
{
    ListKeys keys(session());
    const QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, {});
    open(folderNamed(QStringLiteral("Inbox")));
    EXPECT_FALSE(keys.handleSpace(space));
    open(folderNamed(QStringLiteral("Nieuwsbrieven")));
    EXPECT_TRUE(keys.handleSpace(space));
}

TEST_F(ListColumnTest, OfflineEmptyFolderShowsNoMailOverTheOfflineBar)
{
    window.harness.setOnline(false);
    ASSERT_TRUE(waitUntil([this] { return session().isOffline(); }));
    Folder empty = folderNamed(QStringLiteral("Inbox"));
    empty.id = {QStringLiteral("sets"), QStringLiteral("never-loaded")};
    empty.entries = QStringLiteral("entries-never-loaded");
    session().selectFolder(empty);
    ASSERT_TRUE(waitUntil([this] { return !session().isLoadingList(); }));
    drainEvents();
    EXPECT_EQ(column().emptyState(), ListEmptyState::noMail);
    EXPECT_TRUE(column().offlineBar()->isVisible());
    EXPECT_TRUE(WindowHarness::visibleLabel(&column(), QStringLiteral("Geen mail")));
    EXPECT_TRUE(WindowHarness::visibleLabel(&column(), QStringLiteral("Geen verbinding")));

    window.harness.setOnline(true);
    ASSERT_TRUE(waitUntil([this] { return !session().isOffline(); }));
    drainEvents();
    EXPECT_FALSE(column().offlineBar()->isVisible());
}

TEST_F(ListColumnTest, ListErrorShowsInTheBarAndOpnieuwReloads)
{
    open(folderNamed(QStringLiteral("Inbox")));
    session().setListError(QStringLiteral("Lijst laden mislukt: <b>time-out</b>"));
    drainEvents();
    EXPECT_EQ(column().statusBar()->shown(), ListStatusBar::Form::error);
    EXPECT_TRUE(WindowHarness::visibleLabel(&column(), QStringLiteral("Lijst laden mislukt: <b>time-out</b>")));
    column().statusBar()->retryButton()->click();
    ASSERT_TRUE(waitUntil([this] { return !session().listError(); }));
    drainEvents();
    EXPECT_EQ(column().statusBar()->shown(), ListStatusBar::Form::none);
}

TEST_F(ListColumnTest, AllesGelezenOnlyInTheNewsletterFolderAndTitles)
{
    open(folderNamed(QStringLiteral("Inbox")));
    EXPECT_FALSE(column().markAllRead()->isVisible());
    EXPECT_TRUE(column().refresh()->isEnabled());
    open(folderNamed(QStringLiteral("Nieuwsbrieven")));
    EXPECT_TRUE(column().markAllRead()->isVisible());
    EXPECT_EQ(column().title()->text(), QStringLiteral("Nieuwsbrieven"));

    session().setSearchResults(QList<MailSummary>());
    session().setSearchText(QStringLiteral("factuur"));
    drainEvents();
    EXPECT_EQ(column().title()->text(), QStringLiteral("Zoeken"));
    EXPECT_EQ(column().emptyState(), ListEmptyState::noResults);
    EXPECT_TRUE(WindowHarness::visibleLabel(&column(), MailListColumn::noResultsTitle(QStringLiteral("factuur"))));
    EXPECT_TRUE(column().footer()->isVisible());
    EXPECT_EQ(column().searchField()->text(), QStringLiteral("factuur"));
}

TEST_F(ListColumnTest, UnifiedRowsCarryTheirAccountColour)
{
    const QString user = QStringLiteral("jan@icloud.com");
    ListFixtures::addICloudAccount(session(), user);
    session().selectFolder(Folder::unifiedInbox());
    ASSERT_TRUE(waitUntil([this] { return !session().isLoadingList(); }));
    const MailSummary tuta = ListFixtures::mail(QStringLiteral("t"), QStringLiteral("Anna"), QStringLiteral("Tuta"), true);
    const MailSummary icloud = ListFixtures::icloudMail(user, 4, QStringLiteral("Bas"), QStringLiteral("iCloud"), true);
    session().setMails({tuta, icloud});
    drainEvents();
    EXPECT_EQ(model().mailRow(0).accountColor, std::optional<QColor>(NamedColors::indigo()));
    EXPECT_EQ(model().mailRow(1).accountColor, std::optional<QColor>(NamedColors::teal()));

    open(folderNamed(QStringLiteral("Inbox")));
    ASSERT_GT(model().rowCount(), 0);
    EXPECT_FALSE(model().mailRow(0).accountColor);
}

} // namespace
