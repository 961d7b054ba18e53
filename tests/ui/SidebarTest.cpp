#include "ListFixtures.h"
#include "WindowHarness.h"
#include "platform/Settings.h"
#include "support/RunTask.h"
#include "ui/NamedColors.h"
#include "ui/Sidebar.h"
#include "ui/SidebarModel.h"

#include <QSignalSpy>
#include <QTreeView>
#include <gtest/gtest.h>

// The sidebar over the real session: its two forms, folding kept in the settings, the "Meer"
// badge, counters updated in place and the folder choice.

namespace {

using RowKind = SidebarModel::RowKind;

const QString user = QStringLiteral("jan@icloud.com");

class SidebarTest : public ListFixtures::SignedInWindowTest {
protected:
    Sidebar &sidebar() const { return *mailView().sidebar(); }
    SidebarModel &model() const { return *sidebar().sidebarModel(); }

    QStringList titles(const QModelIndex &parent = {}) const
    {
        QStringList found;
        for (int row = 0; row < model().rowCount(parent); ++row)
            found.append(model().index(row, 0, parent).data().toString());
        return found;
    }

    QModelIndex top(const QString &title) const
    {
        for (int row = 0; row < model().rowCount(); ++row)
            if (model().index(row, 0).data().toString() == title)
                return model().index(row, 0);
        return {};
    }

    QModelIndex child(const QModelIndex &parent, const QString &title) const
    {
        for (int row = 0; row < model().rowCount(parent); ++row)
            if (model().index(row, 0, parent).data().toString() == title)
                return model().index(row, 0, parent);
        return {};
    }

};

TEST_F(SidebarTest, WithoutICloudTheTutaFoldersAreFlatMainFirstRestUnderMeer)
{
    const QStringList rows = titles();
    EXPECT_FALSE(rows.contains(QStringLiteral("Alle inboxen")));
    EXPECT_FALSE(rows.contains(QStringLiteral("Tuta")));
    ASSERT_EQ(rows.last(), QStringLiteral("Meer"));
    for (int row = 0; row + 1 < model().rowCount(); ++row)
        EXPECT_EQ(RowKind(model().index(row, 0).data(SidebarModel::KindRole).toInt()), RowKind::folder) << rows.at(row).toStdString();
    const QModelIndex feed = top(QStringLiteral("Nieuwsbrieven"));
    ASSERT_TRUE(feed.isValid());
    EXPECT_EQ(feed.data(SidebarModel::SymbolRole).toString(), QStringLiteral("newspaper"));
}

TEST_F(SidebarTest, WithICloudUnifiedRowsThenOneColouredSectionPerAccount)
{
    ListFixtures::addICloudAccount(session(), user);
    auto errors = session().icloudErrors();
    errors.insert(user, QStringLiteral("Geen verbinding met iCloud: time-out"));
    session().setICloudErrors(errors);
    const QStringList rows = titles();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Alle inboxen"), QStringLiteral("Alle nieuwsbrieven"), QStringLiteral("Tuta"), user}));
    EXPECT_EQ(top(QStringLiteral("Alle inboxen")).data(SidebarModel::SymbolRole).toString(), QStringLiteral("tray.2"));
    EXPECT_EQ(top(QStringLiteral("Tuta")).data(SidebarModel::ColorRole).value<QColor>(), NamedColors::indigo());
    EXPECT_EQ(top(user).data(SidebarModel::ColorRole).value<QColor>(), NamedColors::teal());

    const QModelIndex account = top(user);
    const QStringList inAccount = titles(account);
    EXPECT_EQ(inAccount.first(), QStringLiteral("Inbox"));
    EXPECT_TRUE(inAccount.contains(QStringLiteral("Nieuwsbrieven")));
    const QModelIndex caption = model().index(model().rowCount(account) - 1, 0, account);
    EXPECT_EQ(RowKind(caption.data(SidebarModel::KindRole).toInt()), RowKind::error);
    EXPECT_EQ(caption.data().toString(), QStringLiteral("Geen verbinding met iCloud: time-out"));
    EXPECT_FALSE(caption.flags() & Qt::ItemIsSelectable);

    // The iCloud "Later" sits under "Meer", still with its clock.
    const QModelIndex more = child(account, QStringLiteral("Meer"));
    ASSERT_TRUE(more.isValid());
    EXPECT_EQ(child(more, QStringLiteral("Later")).data(SidebarModel::SymbolRole).toString(), QStringLiteral("clock"));
}

TEST_F(SidebarTest, FoldingAndMeerAreStoredPerAccount)
{
    ListFixtures::addICloudAccount(session(), user);
    QTreeView &tree = *sidebar().tree();
    tree.collapse(top(QStringLiteral("Tuta")));
    tree.collapse(top(user));
    EXPECT_EQ(session().settings().text(QStringLiteral("sidebarFolded")), std::optional<QString>(user + QStringLiteral("\ntuta")));
    tree.expand(top(QStringLiteral("Tuta")));
    EXPECT_EQ(session().settings().text(QStringLiteral("sidebarFolded")), std::optional<QString>(user));
    tree.expand(top(user));

    tree.expand(child(top(QStringLiteral("Tuta")), QStringLiteral("Meer")));
    EXPECT_EQ(session().settings().text(QStringLiteral("sidebarMoreOpen")), std::optional<QString>(QStringLiteral("tuta")));
    EXPECT_FALSE(tree.isExpanded(child(top(user), QStringLiteral("Meer"))));

    // A rebuild keeps what was folded and opened.
    ListFixtures::addICloudAccount(session(), QStringLiteral("piet@icloud.com"));
    EXPECT_TRUE(tree.isExpanded(child(top(QStringLiteral("Tuta")), QStringLiteral("Meer"))));
    EXPECT_TRUE(tree.isExpanded(top(user)));
}

TEST_F(SidebarTest, MeerBadgeSumsHiddenFoldersButNotSpamAndCountersUpdateInPlace)
{
    ListFixtures::addICloudAccount(session(), user);
    auto counts = session().icloudUnread();
    counts.insert(ICloudMail::folderId(user, QStringLiteral("Junk")).join(QLatin1Char('/')), 5);
    counts.insert(ICloudMail::folderId(user, QStringLiteral("Projecten")).join(QLatin1Char('/')), 2);
    counts.insert(ICloudMail::folderId(user, QStringLiteral("Later")).join(QLatin1Char('/')), 1);
    QSignalSpy resets(&model(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model(), &QAbstractItemModel::dataChanged);
    session().setICloudUnread(counts);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GT(changes.count(), 0);

    const QModelIndex more = child(top(user), QStringLiteral("Meer"));
    EXPECT_EQ(more.data(SidebarModel::BadgeRole).toLongLong(), 3);
    EXPECT_EQ(more.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("3 ongelezen"));
    sidebar().tree()->expand(more);
    EXPECT_EQ(more.data(SidebarModel::BadgeRole).toLongLong(), 0);
    EXPECT_EQ(more.data(Qt::AccessibleDescriptionRole).toString(), QString());
    const QModelIndex junk = model().indexOf(ListFixtures::icloudFolder(user, QStringLiteral("Junk"), Folder::Kind::spam));
    ASSERT_TRUE(junk.isValid());
    EXPECT_EQ(junk.parent(), more);
    EXPECT_EQ(junk.data(SidebarModel::BadgeRole).toLongLong(), 5);
}

TEST_F(SidebarTest, ChoosingARowSelectsTheFolderAndARebuildKeepsTheHighlightQuietly)
{
    QTreeView &tree = *sidebar().tree();
    const QModelIndex feed = top(QStringLiteral("Nieuwsbrieven"));
    tree.setCurrentIndex(feed);
    ASSERT_TRUE(session().selectedFolder());
    EXPECT_EQ(session().selectedFolder()->displayName(), QStringLiteral("Nieuwsbrieven"));

    QSignalSpy chosen(&session(), &Session::selectedFolderChanged);
    ListFixtures::addICloudAccount(session(), user);
    EXPECT_EQ(chosen.count(), 0);
    const QModelIndex again = model().indexOf(*session().selectedFolder());
    ASSERT_TRUE(again.isValid());
    EXPECT_EQ(tree.currentIndex(), again);

    // Sections, "Meer" and captions do not select.
    EXPECT_FALSE(top(QStringLiteral("Tuta")).flags() & Qt::ItemIsSelectable);
}

TEST_F(SidebarTest, SentTrashAndDraftsNeverShowACount)
{
    for (const Folder &folder : session().folders()) {
        if (folder.kind != Folder::Kind::sent && folder.kind != Folder::Kind::trash && folder.kind != Folder::Kind::draft)
            continue;
        auto counts = session().unread();
        counts.insert(folder.id.last(), 4);
        counts.insert(folder.entries, 4);
        session().setUnreadCounters(counts);
        const QModelIndex index = model().indexOf(folder);
        ASSERT_TRUE(index.isValid());
        EXPECT_EQ(index.data(SidebarModel::BadgeRole).toLongLong(), 0) << folder.name.toStdString();
    }
}

} // namespace
