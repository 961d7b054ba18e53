#include "SessionRoad.h"

// The least forms of the neighbouring members the list roads rely on: the read state, what the
// selection allows, the iCloud account lookup, newsletter filing and the reload when the network
// comes back.

namespace {

using namespace std::chrono_literals;

class NeighboursTest : public SessionRoad {};

std::shared_ptr<ICloudMail> offlineAccount(const QString &user)
{
    return std::make_shared<ICloudMail>(user, QStringLiteral("pw"));
}

TEST_F(NeighboursTest, AFailedReadMarkTurnsBackWithANotice)
{
    signIn();
    const Folder inbox = tutaFolder(Folder::Kind::inbox);
    session().setUnreadCounters({{inbox.id.at(1), 5}});
    const auto unread = std::find_if(session().mails().cbegin(), session().mails().cend(), [](const MailSummary &each) { return each.unread; });
    ASSERT_NE(unread, session().mails().cend());
    const MailSummary mail = *unread;
    harness.control(QStringLiteral("failNext"), {"markRead", "ConnectionError", "offline"});
    session().setUnread(false, {mail});
    const auto shown = [&] { return *std::find_if(session().mails().cbegin(), session().mails().cend(), [&](const MailSummary &each) { return each.id == mail.id; }); };
    EXPECT_FALSE(shown().unread) << "at once";
    EXPECT_EQ(session().unread().value(inbox.id.at(1)), 4);
    ASSERT_TRUE(waitUntil([&] { return session().notice().has_value(); }));
    EXPECT_EQ(session().notice()->text, QStringLiteral("Gelezen of ongelezen markeren is mislukt"));
    EXPECT_TRUE(shown().unread);
    EXPECT_EQ(session().unread().value(inbox.id.at(1)), 5);
    EXPECT_FALSE(session().pending.readStates.contains(mail.id));

    // A mark that already holds sends nothing.
    session().setUnread(true, {shown()});
    drainEvents();
    EXPECT_EQ(harness.callCount(QStringLiteral("markRead")), 1);
}

TEST_F(NeighboursTest, WhatTheSelectionAllows)
{
    Session &started = launch();
    const QString ann = QStringLiteral("Ann@iCloud.com");
    const Folder annInbox{ICloudMail::folderId(ann, "INBOX"), "INBOX", Folder::Kind::inbox, ICloudMail::idPrefix() + ann + "/INBOX", std::nullopt};
    const Folder annArchive{ICloudMail::folderId(ann, "Archive"), "Archive", Folder::Kind::archive, ICloudMail::idPrefix() + ann + "/Archive", std::nullopt};
    EXPECT_FALSE(started.canCompose());
    EXPECT_FALSE(started.canActOnSelection()) << "nothing selected";
    started.showMovePalette();
    EXPECT_FALSE(started.showingPalette());
    EXPECT_FALSE(started.paletteMovesOnly());

    started.setICloudAccounts({offlineAccount(ann)});
    started.setICloudFolders({{ann, {annInbox, annArchive}}});
    EXPECT_EQ(started.icloudAccount(QStringLiteral("ann@icloud.COM")), started.icloudAccounts().first());
    EXPECT_EQ(started.icloudAccount(std::nullopt), nullptr);
    EXPECT_EQ(started.icloudAccount(QStringLiteral("bob@icloud.com")), nullptr);
    EXPECT_TRUE(started.canCompose());

    const Id icloudMail = ICloudMail::mailId(ann, "INBOX", 3);
    const Id tutaMail{QStringLiteral("l"), QStringLiteral("m")};
    started.selectFolder(annInbox);
    // A selection counts only with its mails in the visible list.
    MailSummary icloudSummary;
    icloudSummary.id = icloudMail;
    MailSummary tutaSummary;
    tutaSummary.id = tutaMail;
    started.setMails({icloudSummary, tutaSummary});
    started.setSelectedMailIDs({icloudMail});
    EXPECT_TRUE(started.canActOnSelection());
    EXPECT_EQ(started.moveTargets(), Session::Folders{annArchive});
    started.showMovePalette();
    EXPECT_TRUE(started.paletteMovesOnly());
    EXPECT_TRUE(started.showingPalette());

    started.setSelectedMailIDs({icloudMail, tutaMail});
    EXPECT_FALSE(started.canActOnSelection()) << "Tuta is not signed in";
    EXPECT_TRUE(started.moveTargets().isEmpty()) << "two accounts";

    started.setCompose(Compose::new_());
    EXPECT_FALSE(started.canCompose());
    started.setSelectedMailIDs({icloudMail});
    EXPECT_FALSE(started.canActOnSelection());
}

TEST_F(NeighboursTest, NewslettersOfTheInboxAreFiledIntoTheirFolder)
{
    signIn();
    EXPECT_GE(harness.callCount(QStringLiteral("move")), 1);
    EXPECT_TRUE(std::none_of(session().mails().cbegin(), session().mails().cend(), [](const MailSummary &each) { return each.isNewsletter; }));
    runTask(session().refresh());
    EXPECT_TRUE(std::none_of(session().mails().cbegin(), session().mails().cend(), [](const MailSummary &each) { return each.isNewsletter; }));
    const Folder feed = tutaFolder(Folder::newsletterName());
    const Session::Mails filed = runTask(session().mail->mails(feed, 50));
    EXPECT_TRUE(std::all_of(filed.cbegin(), filed.cend(), [](const MailSummary &each) { return each.isNewsletter; }));
    EXPECT_GT(filed.size(), 0);
}

TEST_F(NeighboursTest, TheShownListReloadsWhenTheNetworkComesBack)
{
    signIn();
    const Folder inbox = tutaFolder(Folder::Kind::inbox);
    const qsizetype loads = listLoads(inbox);
    harness.setOnline(false);
    runTask(session().loadList());
    EXPECT_EQ(listLoads(inbox), loads) << "no load while offline";
    harness.setOnline(true);
    ASSERT_TRUE(waitUntil([&] { return listLoads(inbox) == loads + 1 && !session().loadInFlight(); }));
}

} // namespace
