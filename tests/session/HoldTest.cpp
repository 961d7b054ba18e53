#include "ActionsSession.h"

// Removals: gone from the window at once, held 10 s behind an undo notice, then queued.

namespace {

using namespace std::chrono_literals;

class HoldTest : public ActionsSession {
protected:
    // Archives the first unread mail of the inbox and returns it.
    // The counter is read just before: live counter updates of the stand-in may have set it.
    MailSummary archiveOneUnread()
    {
        const MailSummary mail = shownWith(true, 1).value(0);
        select({mail});
        before = inboxCount();
        session().archiveSelected();
        return mail;
    }

    qint64 before = 0;
};

TEST_F(HoldTest, TheRemovalIsShownAtOnceAndReachesTheServerOnlyWhenTheHoldEnds)
{
    const MailSummary mail = archiveOneUnread();
    const Folder inbox = folder(Folder::Kind::inbox);
    EXPECT_FALSE(lists(mail));
    EXPECT_FALSE(cached(mail, inbox));
    EXPECT_EQ(inboxCount(), before - 1);
    ASSERT_TRUE(session().held());
    EXPECT_EQ(session().held()->mails, Session::Mails{mail});
    EXPECT_EQ(session().held()->counted, inbox);
    ASSERT_TRUE(session().notice());
    EXPECT_EQ(session().notice()->text, QStringLiteral("Gearchiveerd"));
    EXPECT_TRUE(session().notice()->canUndo);
    EXPECT_TRUE(session().pending.isRemoved(mail.id, {inbox.entries}, session().now()));

    advance(9900ms);
    EXPECT_TRUE(session().held());
    EXPECT_TRUE(callsOf(QStringLiteral("archive")).isEmpty());
    advance(100ms);
    EXPECT_FALSE(session().held());
    EXPECT_FALSE(session().notice());
    ASSERT_TRUE(queuesDone());
    EXPECT_EQ(callsOf(QStringLiteral("archive")), QList<QJsonArray>{QJsonArray{idsArgument({mail})}});
    EXPECT_FALSE(lists(mail));
    EXPECT_TRUE(timed(QStringLiteral("action on server archive: 1 mail")));
}

// How a hold can end, and what each end leaves: the server call, the mail and the notice.
struct HoldEnd {
    const char *name;
    std::chrono::milliseconds at;
    std::function<void(Session &)> act;
    bool archived;
    std::optional<QString> notice;
};

class HoldEndTest : public HoldTest, public testing::WithParamInterface<HoldEnd> {};

TEST_P(HoldEndTest, LeavesTheCallTheMailAndTheNotice)
{
    const HoldEnd &end = GetParam();
    const MailSummary mail = archiveOneUnread();
    advance(end.at);
    end.act(session());
    const qint64 ended = inboxCount();
    EXPECT_EQ(ended, end.archived ? before - 1 : before);
    advance(10s - end.at);
    ASSERT_TRUE(queuesDone());
    EXPECT_FALSE(session().held());
    EXPECT_EQ(noticeText(), end.notice);
    EXPECT_EQ(callsOf(QStringLiteral("archive")).size(), end.archived ? 1 : 0);
    EXPECT_EQ(lists(mail), !end.archived);
    EXPECT_EQ(cached(mail, folder(Folder::Kind::inbox)), !end.archived);
    // Nothing later: the cancelled timer commits nothing.
    advance(11s);
    EXPECT_EQ(callsOf(QStringLiteral("archive")).size(), end.archived ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, HoldEndTest, testing::Values(
    HoldEnd{"TheTimer", 10s, [](Session &) {}, true, std::nullopt},
    HoldEnd{"UndoAt5s", 5s, [](Session &s) { s.undoHeldAction(); }, false, std::nullopt},
    HoldEnd{"ACommitAt3s", 3s, [](Session &s) { s.commitHeldAction(); }, true, std::nullopt},
    HoldEnd{"ANewerNoticeAt8s", 8s, [](Session &s) { s.showNotice(QStringLiteral("Iets anders")); }, true, QStringLiteral("Iets anders")}),
    [](const testing::TestParamInfo<HoldEnd> &info) { return std::string(info.param.name); });

TEST_F(HoldTest, UndoGivesTheMailBackAsItWasAndMarksNothingRead)
{
    const MailSummary mail = archiveOneUnread();
    advance(5s);
    session().undoHeldAction();
    EXPECT_TRUE(lists(mail));
    EXPECT_EQ(session().selectedMailIDs(), Session::IdSet{mail.id});
    EXPECT_EQ(session().pickedByMavrel, mail.id);
    EXPECT_FALSE(session().pending.isRemoved(mail.id, {folder(Folder::Kind::inbox).entries}, session().now()));
    EXPECT_TRUE(logged(QStringLiteral("undone: 1 mail")));
    advance(1s);
    EXPECT_TRUE(listed(mail.subject).unread);
    EXPECT_TRUE(callsOf(QStringLiteral("markRead")).isEmpty());

    // Undo or commit with nothing held does nothing.
    session().undoHeldAction();
    session().commitHeldAction();
    EXPECT_EQ(session().runningActions, 0);
}

TEST_F(HoldTest, ANewerRemovalSendsTheFirstAtOnceAndOnlyItselfCanBeUndone)
{
    const MailSummary first = archiveOneUnread();
    advance(4s);
    const MailSummary second = archiveOneUnread();
    ASSERT_TRUE(waitUntil([&] { return callsOf(QStringLiteral("archive")).size() == 1; }));
    EXPECT_EQ(callsOf(QStringLiteral("archive")).first(), QJsonArray{idsArgument({first})});
    EXPECT_EQ(session().held()->mails, Session::Mails{second});
    session().undoHeldAction();
    EXPECT_TRUE(lists(second));
    EXPECT_FALSE(lists(first));
    advance(11s);
    EXPECT_EQ(callsOf(QStringLiteral("archive")).size(), 1);
}

TEST_F(HoldTest, UndoInAnotherFolderRestoresTheCachedListOnly)
{
    const MailSummary mail = archiveOneUnread();
    const Folder inbox = folder(Folder::Kind::inbox);
    show(folder(Folder::Kind::sent));
    const Session::Mails sent = session().mails();
    const Session::IdSet selection = session().selectedMailIDs();
    session().undoHeldAction();
    EXPECT_EQ(session().mails(), sent);
    EXPECT_EQ(session().selectedMailIDs(), selection);
    EXPECT_TRUE(cached(mail, inbox));
}

TEST_F(HoldTest, LogoutCommitsTheHoldAndNothingOfTheSignedOutAccountComesBack)
{
    const MailSummary mail = archiveOneUnread();
    runTask(session().logout());
    EXPECT_FALSE(session().held());
    EXPECT_FALSE(session().notice());
    ASSERT_TRUE(queuesDone());
    EXPECT_FALSE(session().notice());
    EXPECT_TRUE(session().mails().isEmpty());
    EXPECT_TRUE(session().cache.mailsFor(folder(Folder::Kind::inbox)).isEmpty());
}

TEST_F(HoldTest, TheNeighbourIsSelectedByTheApplication)
{
    struct Case {
        const char *name;
        QList<qsizetype> removed; // positions in a list of five
        std::optional<qsizetype> next; // position in the old list
    };
    const QList<Case> cases{
        {"the first", {0}, 1},
        {"one in the middle", {2}, 3},
        {"the last", {4}, 3},
        {"two together", {1, 2}, 3},
        {"the last two", {3, 4}, 2},
        {"all", {0, 1, 2, 3, 4}, std::nullopt},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        session().commitHeldAction();
        showCounted(folder(Folder::Kind::inbox));
        const Session::Mails five = session().mails().mid(0, 5);
        session().setMails(five);
        Session::Mails chosen;
        for (const qsizetype at : each.removed)
            chosen.append(five.at(at));
        select(chosen);
        session().archiveSelected();
        const std::optional<Id> next = each.next ? std::optional<Id>(five.at(*each.next).id) : std::nullopt;
        EXPECT_EQ(session().pickedByMavrel, next);
        EXPECT_EQ(session().selectedMailIDs(), next ? Session::IdSet{*next} : Session::IdSet());
        EXPECT_EQ(session().mails().size(), 5 - each.removed.size());
    }
}

TEST_F(HoldTest, NoticeTextsAndCounters)
{
    const Session::Mails three = shownWith(true, 3);
    select(three);
    before = inboxCount();
    session().archiveSelected();
    EXPECT_EQ(noticeText(), QStringLiteral("3 mails gearchiveerd"));
    EXPECT_EQ(inboxCount(), before - 3);
    session().undoHeldAction();
    EXPECT_EQ(inboxCount(), before);
    EXPECT_EQ(session().selectedMailIDs().size(), 3);

    const Folder archive = folder(Folder::Kind::archive);
    select(shownWith(false, 2));
    session().moveSelected(archive);
    EXPECT_EQ(noticeText(), QStringLiteral("2 mails verplaatst naar Archief"));
    select(shownWith(false, 1));
    session().moveSelected(archive);
    EXPECT_EQ(noticeText(), QStringLiteral("Verplaatst naar Archief"));
}

TEST_F(HoldTest, ARemovalWithoutADoneTextIsSentAtOnce)
{
    const MailSummary mail = shownWith(false, 1).value(0);
    select({mail});
    const Folder archive = folder(Folder::Kind::archive);
    session().removeSelection(QStringLiteral("keep in inbox"), QStringLiteral("Terugzetten naar de inbox"), std::nullopt, false,
        [&session = session(), archive](Session::Mails mails) { return session.moveOnServer(std::move(mails), archive); });
    EXPECT_FALSE(session().held());
    EXPECT_FALSE(lists(mail));
    ASSERT_TRUE(queuesDone());
    EXPECT_EQ(callsOf(QStringLiteral("move")).size(), 1);
}

TEST_F(HoldTest, ReinsertKeepsPresentMailsAndSortsNewestFirst)
{
    auto summary = [](const QString &id, double received) {
        MailSummary mail;
        mail.id = {QStringLiteral("l"), id};
        mail.received = Date{received};
        return mail;
    };
    const Session::Mails list{summary("c", 30), summary("a", 10)};
    MailSummary changed = summary("c", 30);
    changed.subject = QStringLiteral("anders");
    const Session::Mails back = Session::reinsert(list, {changed, summary("b", 20), summary("d", 10)});
    QStringList order;
    for (const MailSummary &each : back)
        order.append(each.id.at(1));
    EXPECT_EQ(order, (QStringList{"c", "b", "a", "d"}));
    EXPECT_TRUE(back.first().subject.isEmpty());
}

} // namespace
