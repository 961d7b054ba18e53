#include "ActionsSession.h"

#include <QSettings>

// The per-sender commands on a Tuta mail (always to the feed, keep in the inbox) with their
// rules, notices and moves, and the step to the next unread newsletter.

namespace {

using namespace std::chrono_literals;

class NewsletterCommandsTest : public ActionsSession {
protected:
    // The first shown mail that is no newsletter, selected.
    MailSummary selectPlainMail()
    {
        const auto &all = session().mails();
        const auto found = std::find_if(all.begin(), all.end(), [](const MailSummary &each) { return !each.isNewsletter; });
        EXPECT_NE(found, all.end());
        const MailSummary mail = found == all.end() ? MailSummary() : *found;
        select({mail});
        return mail;
    }

    QStringList stored(const char *key) const
    {
        QSettings settings(harness.environment.settingsFile, QSettings::IniFormat);
        return settings.value(key).toStringList();
    }

    QList<QJsonArray> moves() const { return callsOf(QStringLiteral("move")); }
};

// How the hold of an "always to the feed" move ends.
struct FeedHoldEnd {
    const char *name;
    bool undone;
};

void PrintTo(const FeedHoldEnd &end, std::ostream *out)
{
    *out << end.name;
}

class AlwaysToFeedTest : public NewsletterCommandsTest, public testing::WithParamInterface<FeedHoldEnd> {};

TEST_P(AlwaysToFeedTest, SavesTheRuleAnnouncesItAndHoldsTheMove)
{
    const MailSummary mail = selectPlainMail();
    const QString sender = mail.senderAddress.toLower();
    Feed kept = session().feed();
    kept.keepInInbox.insert(sender);
    session().setFeed(kept);

    session().alwaysToFeed();
    EXPECT_TRUE(session().feed().alwaysFeed.contains(sender));
    EXPECT_FALSE(session().feed().keepInInbox.contains(sender));
    EXPECT_EQ(stored("feedAlways"), QStringList{sender});
    EXPECT_TRUE(stored("feedKeepInInbox").isEmpty());
    EXPECT_EQ(noticeText(), mail.senderName + QStringLiteral(" gaat voortaan naar Nieuwsbrieven"));
    EXPECT_FALSE(lists(mail));
    ASSERT_TRUE(session().held());
    EXPECT_EQ(session().held()->mails, Session::Mails{mail});

    if (GetParam().undone)
        session().undoHeldAction();
    advance(10s);
    ASSERT_TRUE(queuesDone());
    EXPECT_FALSE(session().held());
    EXPECT_EQ(lists(mail), GetParam().undone);
    if (GetParam().undone) {
        EXPECT_TRUE(moves().isEmpty());
    } else {
        const Folder feed = *TutaMail::findFolder(Feed::folderName(), session().folders());
        EXPECT_EQ(moves(), (QList<QJsonArray>{QJsonArray{idsArgument({mail}), QJsonArray::fromStringList(feed.id)}}));
    }
    // The rule stays either way.
    EXPECT_TRUE(session().feed().alwaysFeed.contains(sender));
}

INSTANTIATE_TEST_SUITE_P(Ends, AlwaysToFeedTest, testing::Values(FeedHoldEnd{"Committed", false}, FeedHoldEnd{"Undone", true}),
    [](const testing::TestParamInfo<FeedHoldEnd> &info) { return std::string(info.param.name); });

TEST_F(NewsletterCommandsTest, AlwaysToFeedWhileComposingSavesAndAnnouncesButMovesNothing)
{
    const MailSummary mail = selectPlainMail();
    session().setCompose(Compose::new_());
    session().alwaysToFeed();
    EXPECT_TRUE(session().feed().alwaysFeed.contains(mail.senderAddress.toLower()));
    EXPECT_EQ(noticeText(), mail.senderName + QStringLiteral(" gaat voortaan naar Nieuwsbrieven"));
    EXPECT_TRUE(lists(mail));
    EXPECT_FALSE(session().held());
}

TEST_F(NewsletterCommandsTest, KeepInInboxInTheInboxSavesTheRuleAndMovesNothing)
{
    const MailSummary mail = listed(QStringLiteral("Fietsbond Nieuws – editie 1"));
    select({mail});
    Feed always = session().feed();
    always.alwaysFeed.insert(mail.senderAddress);
    session().setFeed(always);

    session().keepInInbox();
    EXPECT_EQ(session().feed().keepInInbox, QSet<QString>{mail.senderAddress});
    EXPECT_TRUE(session().feed().alwaysFeed.isEmpty());
    EXPECT_EQ(noticeText(), QStringLiteral("Fietsbond Nieuws blijft voortaan in je inbox"));
    EXPECT_TRUE(lists(mail));
    EXPECT_FALSE(session().held());
    ASSERT_TRUE(queuesDone());
    EXPECT_TRUE(moves().isEmpty());
}

TEST_F(NewsletterCommandsTest, KeepInInboxInTheNewsletterFolderMovesAtOnceWithoutHold)
{
    const Folder feed = *TutaMail::findFolder(Feed::folderName(), session().folders());
    show(feed);
    const MailSummary mail = session().mails().value(0);
    select({mail});

    session().keepInInbox();
    EXPECT_FALSE(lists(mail));
    EXPECT_FALSE(session().held());
    EXPECT_EQ(noticeText(), mail.senderName + QStringLiteral(" blijft voortaan in je inbox"));
    ASSERT_TRUE(waitUntil([&] { return moves().size() == 1; }));
    ASSERT_TRUE(queuesDone());
    EXPECT_EQ(moves().value(0), (QJsonArray{idsArgument({mail}), QJsonArray::fromStringList(folder(Folder::Kind::inbox).id)}));
    const Session::Mails inbox = runTask(session().mail->mails(folder(Folder::Kind::inbox), 100));
    EXPECT_TRUE(std::any_of(inbox.begin(), inbox.end(), [&](const MailSummary &each) { return each.id == mail.id; }));
}

TEST_F(NewsletterCommandsTest, KeepInInboxWithoutAKnownInboxChangesNothingAtAll)
{
    const MailSummary tuta = selectPlainMail();
    const MailSummary icloud = icloudMail(QStringLiteral("zonder@icloud.example"), QStringLiteral("Nieuwsbrieven"), 7);
    Session::Folders withoutInbox = session().folders();
    withoutInbox.removeIf([](const Folder &each) { return each.kind == Folder::Kind::inbox; });
    session().setFolders(withoutInbox);
    Session::Mails shown = session().mails();
    shown.prepend(icloud);
    session().setMails(shown);
    const Feed before = session().feed();

    for (const MailSummary &mail : {tuta, icloud}) {
        SCOPED_TRACE(mail.id.join(u'/').toStdString());
        select({mail});
        session().keepInInbox();
        EXPECT_EQ(session().feed(), before);
        EXPECT_FALSE(session().notice());
        EXPECT_EQ(session().mails(), shown);
        EXPECT_FALSE(stored("feedKeepInInbox").contains(mail.senderAddress));
    }
}

// The step to the next unread newsletter over a shown newsletter folder.
struct NextUnread {
    const char *name;
    QList<bool> unread; // of the shown mails, top to bottom
    QList<int> selected;
    std::optional<int> expected; // none: the selection stays
};

void PrintTo(const NextUnread &step, std::ostream *out)
{
    *out << step.name;
}

class NextUnreadTest : public NewsletterCommandsTest, public testing::WithParamInterface<NextUnread> {};

TEST_P(NextUnreadTest, SelectsTheNextUnreadMail)
{
    const NextUnread &step = GetParam();
    session().selectFolder(*TutaMail::findFolder(Feed::folderName(), session().folders()));
    Session::Mails shown;
    for (qsizetype i = 0; i < step.unread.size(); ++i) {
        MailSummary mail;
        mail.id = {QStringLiteral("list"), QString::number(i)};
        mail.unread = step.unread.at(i);
        shown.append(mail);
    }
    session().setMails(shown);
    Session::IdSet before;
    for (int each : step.selected)
        before.insert(shown.at(each).id);
    session().setSelectedMailIDs(before);

    session().selectNextUnreadNewsletter();
    EXPECT_EQ(session().selectedMailIDs(), step.expected ? Session::IdSet{shown.at(*step.expected).id} : before);
}

INSTANTIATE_TEST_SUITE_P(Steps, NextUnreadTest, testing::Values(
    NextUnread{"FromTheTopWithoutSelection", {false, true, true}, {}, 1},
    NextUnread{"AfterTheSelectedMail", {true, false, true, true}, {2}, 3},
    NextUnread{"RoundToTheTopFromTheLastUnread", {true, true, false, true}, {3}, 0},
    NextUnread{"KeptWhenNoOtherMailIsUnread", {false, true, false}, {1}, std::nullopt},
    NextUnread{"KeptInAListWithoutUnread", {false, false}, {0}, std::nullopt},
    NextUnread{"SeveralSelectedStartsAtTheTop", {false, false, true, true}, {0, 3}, 2}),
    [](const testing::TestParamInfo<NextUnread> &info) { return std::string(info.param.name); });

TEST_F(NewsletterCommandsTest, TheNextUnreadStepIsOnlyForNewsletterFolders)
{
    const MailSummary mail = selectPlainMail();
    ASSERT_TRUE(std::any_of(session().mails().begin(), session().mails().end(), [&](const MailSummary &each) { return each.unread && each.id != mail.id; }));
    session().selectNextUnreadNewsletter();
    EXPECT_EQ(session().selectedMailIDs(), Session::IdSet{mail.id});
}

// The stored forms QSettings gives back after a restart, read by a new session.
TEST(NewsletterSettingsTest, ANewSessionReadsTheStoredTextForms)
{
    struct Stored {
        const char *name;
        QVariant autoFile;
        QVariant kept;
        bool autoFileRead;
        QSet<QString> keptRead;
    };
    const Stored cases[] = {
        {"the text false", QStringLiteral("false"), QStringLiteral("a@x.nl"), false, {"a@x.nl"}},
        {"the text true", QStringLiteral("true"), QStringList{"b@x.nl", "a@x.nl"}, true, {"a@x.nl", "b@x.nl"}},
        {"a list", QStringList{"false"}, QStringList(), true, {}},
    };
    for (const Stored &stored : cases) {
        SCOPED_TRACE(stored.name);
        SessionHarness harness;
        {
            QSettings settings(harness.environment.settingsFile, QSettings::IniFormat);
            settings.setValue("feedAutoFile", stored.autoFile);
            settings.setValue("feedKeepInInbox", stored.kept);
        }
        Session &session = harness.start();
        EXPECT_EQ(session.feed().autoFile, stored.autoFileRead);
        EXPECT_EQ(session.feed().keepInInbox, stored.keptRead);
    }
}

TEST(NewsletterSettingsTest, EveryAssignmentIsWrittenButOnlyAChangeIsSignalled)
{
    SessionHarness harness;
    Session &session = harness.start();
    int changes = 0;
    QObject::connect(&session, &Session::feedChanged, [&] { ++changes; });
    Feed feed = session.feed();
    feed.keepInInbox = {"solo@x.nl"};
    session.setFeed(feed);
    EXPECT_EQ(changes, 1);
    {
        QSettings settings(harness.environment.settingsFile, QSettings::IniFormat);
        settings.remove("feedKeepInInbox");
    }
    session.setFeed(feed);
    EXPECT_EQ(changes, 1);
    harness.stop();
    // A one-element list comes back as a plain text, an emptied list as nothing at all.
    EXPECT_EQ(harness.start().feed(), feed);
    feed.keepInInbox.clear();
    harness.session().setFeed(feed);
    harness.stop();
    EXPECT_EQ(harness.start().feed(), feed);
}

} // namespace
