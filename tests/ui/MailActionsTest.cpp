#include "DemoMailFixture.h"
#include "model/SendLater.h"
#include "ui/MailListView.h"
#include "ui/MailSheets.h"
#include "ui/MailView.h"
#include "ui/Sheet.h"
#include "ui/actions/MailActions.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

// The mail list's context menu over the real session on the demo mailbox: labels and enabled
// items for each kind of selection, and what its items start.

namespace {

// An item's label, or the submenu's title, to whether it is enabled; separators as "-".
QList<std::pair<QString, bool>> items(const QMenu &menu)
{
    QList<std::pair<QString, bool>> made;
    for (const QAction *each : menu.actions())
        made.append(each->isSeparator() ? std::pair(QStringLiteral("-"), false) : std::pair(each->text(), each->isEnabled()));
    return made;
}

QMenu *submenu(const QMenu &menu, const QString &title)
{
    for (QAction *each : menu.actions())
        if (each->menu() && each->text() == title)
            return each->menu();
    return nullptr;
}

QAction *item(const QMenu &menu, const QString &title)
{
    for (QAction *each : menu.actions())
        if (each->text() == title)
            return each;
    return nullptr;
}

class MailActionsTest : public DemoMailFixture {};

TEST_F(MailActionsTest, LabelsAndEnabledItemsFollowTheSelection)
{
    enum class Selection { nothing, oneRead, severalOneUnread, twoAccounts, newsletterFolder, archiveFolder };
    struct Case {
        const char *name;
        Selection selection;
        bool reply;      // "Antwoord", "Allen antwoorden", "Stuur door"
        bool mail;       // "Maak taak in Things", "Kopieer link", the newsletter item
        const char *read;
        bool act;        // the read toggle, "Snooze", "Verwijder"
        bool move;
        const char *newsletter;
        bool archive;
    };
    const Case cases[] = {
        {"nothing selected", Selection::nothing, false, false, "Markeer als ongelezen", false, false, "Naar Nieuwsbrieven", false},
        {"one read mail", Selection::oneRead, true, true, "Markeer als ongelezen", true, true, "Naar Nieuwsbrieven", true},
        {"several, one unread", Selection::severalOneUnread, false, false, "Markeer als gelezen", true, true, "Naar Nieuwsbrieven", true},
        {"two accounts", Selection::twoAccounts, false, false, "Markeer als gelezen", true, false, "Naar Nieuwsbrieven", true},
        {"the newsletter folder", Selection::newsletterFolder, true, true, "Markeer als ongelezen", true, true,
         "Houd deze afzender in de inbox", true},
        {"the archive", Selection::archiveFolder, true, true, "Markeer als ongelezen", true, true, "Naar Nieuwsbrieven", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        switch (c.selection) {
        case Selection::nothing:
            show(QStringLiteral("Inbox"));
            select({});
            break;
        case Selection::oneRead:
            show(QStringLiteral("Inbox"));
            select({firstRow(false)});
            break;
        case Selection::severalOneUnread:
            show(QStringLiteral("Inbox"));
            select({firstRow(false), firstRow(true)});
            break;
        case Selection::twoAccounts: {
            show(QStringLiteral("Inbox"));
            const QString user = QStringLiteral("jan@icloud.com");
            ListFixtures::addICloudAccount(session(), user);
            const MailSummary icloud = ListFixtures::icloudMail(user, 7, QStringLiteral("Bas Jansen"), QStringLiteral("Offerte"), true);
            const MailSummary tuta = session().mails().at(firstRow(false));
            session().setMails(session().mails() + QList<MailSummary>{icloud});
            session().setSelectedMailIDs({tuta.id, icloud.id});
            break;
        }
        case Selection::newsletterFolder:
            show(QStringLiteral("Nieuwsbrieven"));
            select({firstRow(false)});
            break;
        case Selection::archiveFolder:
            show(QStringLiteral("Archief"));
            select({firstRow(false)});
            break;
        }
        drainEvents();
        QMenu menu;
        MailActions(session()).fill(menu);
        const QString read = QString::fromUtf8(c.read);
        const QString newsletter = QString::fromUtf8(c.newsletter);
        const QList<std::pair<QString, bool>> expected{
            {QStringLiteral("Antwoord"), c.reply},
            {QStringLiteral("Allen antwoorden"), c.reply},
            {QStringLiteral("Stuur door"), c.reply},
            {QStringLiteral("-"), false},
            {QStringLiteral("Maak taak in Things"), c.mail},
            {QStringLiteral("Kopieer link"), c.mail},
            {QStringLiteral("-"), false},
            {read, c.act},
            {QStringLiteral("Verplaats naar"), c.move},
            {QStringLiteral("Snooze"), c.act},
            {newsletter, c.mail},
            {QStringLiteral("Archiveer"), c.archive},
            {QStringLiteral("Verwijder"), c.act},
        };
        EXPECT_EQ(items(menu), expected);

        // The move targets of this moment, then the snooze moments of this moment.
        QStringList targets;
        for (const Folder &folder : session().moveTargets())
            targets.append(folder.displayName());
        QStringList moves;
        for (const auto &[label, enabled] : items(*submenu(menu, QStringLiteral("Verplaats naar"))))
            moves.append(label);
        EXPECT_EQ(moves, targets);
        QStringList snoozes;
        for (const auto &[label, enabled] : items(*submenu(menu, QStringLiteral("Snooze"))))
            snoozes.append(label);
        QStringList presets;
        for (const SendLater::Preset &preset : SendLater::presets(session().now(), QTimeZone::systemTimeZone()))
            presets.append(preset.title);
        EXPECT_EQ(snoozes, (presets + QStringList{QStringLiteral("-"), QStringLiteral("Kies tijdstip…")}));
        session().setICloudAccounts({});
        session().setICloudFolders({});
    }
}

TEST_F(MailActionsTest, TheListOpensTheMenuAndItsItemsActOnTheSelection)
{
    show(QStringLiteral("Inbox"));
    select({firstRow(false)});
    MailListView *list = mailView().list();
    emit list->customContextMenuRequested(list->visualRect(list->currentIndex()).center());
    QMenu *menu = list->findChild<QMenu *>();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(item(*menu, QStringLiteral("Antwoord"))->isEnabled());

    // "Kies tijdstip…" opens the snooze sheet.
    submenu(*menu, QStringLiteral("Snooze"))->actions().last()->trigger();
    menu->close();
    ASSERT_TRUE(waitUntil([&] { return mailView().sheets()->snooze() != nullptr; }));
    EXPECT_TRUE(session().snoozing());
    mailView().sheets()->snooze()->reject();
    drainEvents();
    EXPECT_FALSE(session().snoozing());

    // A move target takes the mail out of the list at once, behind an undo notice.
    const MailSummary chosen = session().mails().at(firstRow(false));
    select({firstRow(false)});
    QMenu again;
    MailActions(session()).fill(again);
    QMenu *move = submenu(again, QStringLiteral("Verplaats naar"));
    ASSERT_TRUE(move);
    item(*move, QStringLiteral("Projecten"))->trigger();
    drainEvents();
    EXPECT_FALSE(listed(chosen.id));
    ASSERT_TRUE(session().notice());
    EXPECT_EQ(session().notice()->text, QStringLiteral("Verplaatst naar Projecten"));
    EXPECT_TRUE(session().notice()->canUndo);
    session().undoHeldAction();
    drainEvents();
    EXPECT_TRUE(listed(chosen.id));
}

TEST_F(MailActionsTest, TheNewsletterItemMovesWithoutARuleOrKeepsTheSenderInTheInbox)
{
    show(QStringLiteral("Inbox"));
    select({firstRow(false)});
    const MailSummary moved = session().mails().at(firstRow(false));
    QMenu menu;
    MailActions(session()).fill(menu);
    item(menu, QStringLiteral("Naar Nieuwsbrieven"))->trigger();
    drainEvents();
    EXPECT_FALSE(listed(moved.id));
    ASSERT_TRUE(session().notice());
    EXPECT_EQ(session().notice()->text, QStringLiteral("Naar Nieuwsbrieven"));
    EXPECT_TRUE(session().notice()->canUndo);
    EXPECT_FALSE(session().feed().alwaysFeed.contains(moved.senderAddress.toLower())) << "no rule for the sender";
    session().undoHeldAction();
    drainEvents();
    EXPECT_TRUE(listed(moved.id));

    show(QStringLiteral("Nieuwsbrieven"));
    select({0});
    const MailSummary kept = session().mails().first();
    QMenu inFeed;
    MailActions(session()).fill(inFeed);
    item(inFeed, QStringLiteral("Houd deze afzender in de inbox"))->trigger();
    drainEvents();
    EXPECT_TRUE(session().feed().keepInInbox.contains(kept.senderAddress.toLower()));
    EXPECT_FALSE(listed(kept.id));
    ASSERT_TRUE(session().notice());
    EXPECT_EQ(session().notice()->text, kept.senderName + QStringLiteral(" blijft voortaan in je inbox"));
}

} // namespace
