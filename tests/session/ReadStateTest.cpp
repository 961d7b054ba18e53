#include "ActionsSession.h"

// Read and unread: at once in the window and the counters, then through the account's queue.

namespace {

using namespace std::chrono_literals;

class ReadStateTest : public ActionsSession {};

TEST_F(ReadStateTest, TogglingAReadAndAnUnreadMailMarksOnlyTheUnreadOne)
{
    const MailSummary unread = shownWith(true, 1).value(0);
    const MailSummary read = shownWith(false, 1).value(0);
    select({unread, read});
    EXPECT_TRUE(session().selectionHasUnread());
    session().toggleReadSelected();
    EXPECT_FALSE(listed(unread.subject).unread);
    EXPECT_FALSE(listed(read.subject).unread);
    EXPECT_EQ(inboxCount(), startCount - 1);
    ASSERT_TRUE(queuesDone());
    EXPECT_EQ(callsOf(QStringLiteral("markRead")), QList<QJsonArray>{(QJsonArray{idsArgument({unread}), false})});
    EXPECT_TRUE(timed(QStringLiteral("mark read 1 mail on the server")));

    // All read now: the toggle marks both unread.
    const qint64 before = inboxCount();
    session().toggleReadSelected();
    EXPECT_TRUE(listed(unread.subject).unread);
    EXPECT_TRUE(listed(read.subject).unread);
    EXPECT_EQ(inboxCount(), before + 2);
    ASSERT_TRUE(queuesDone());
    EXPECT_EQ(callsOf(QStringLiteral("markRead")).size(), 2);
}

TEST_F(ReadStateTest, MarkingTheWholeListChangesItOnce)
{
    int changes = 0;
    QObject::connect(&session(), &Session::mailsChanged, &session(), [&] { ++changes; });
    const qsizetype unread = std::count_if(session().mails().begin(), session().mails().end(),
        [](const MailSummary &each) { return each.unread; });
    session().setUnread(false, session().mails());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(inboxCount(), std::max<qint64>(0, startCount - unread));
    EXPECT_FALSE(session().selectionHasUnread());
    ASSERT_TRUE(queuesDone());
    EXPECT_EQ(callsOf(QStringLiteral("markRead")).size(), 1);
    EXPECT_EQ(callsOf(QStringLiteral("markRead")).first().at(0).toArray().size(), unread);

    // Nothing differs: no call.
    session().setUnread(false, session().mails());
    ASSERT_TRUE(queuesDone());
    EXPECT_EQ(callsOf(QStringLiteral("markRead")).size(), 1);
}

TEST_F(ReadStateTest, AnOpenedMailIsMarkedReadOnlyWhenTheUserStaysOnIt)
{
    const Session::Mails two = shownWith(true, 2);
    select({two.at(0)});
    advance(100ms);
    select({two.at(1)});
    advance(150ms);
    EXPECT_TRUE(listed(two.at(0).subject).unread);
    ASSERT_TRUE(advanceUntil([&] { return !listed(two.at(1).subject).unread; }));
    ASSERT_TRUE(queuesDone());
    EXPECT_EQ(callsOf(QStringLiteral("markRead")), QList<QJsonArray>{(QJsonArray{idsArgument({two.at(1)}), false})});
}

TEST_F(ReadStateTest, TheNeighbourChosenAfterARemovalStaysUnread)
{
    // A read mail followed by an unread one.
    const Session::Mails &all = session().mails();
    qsizetype at = 0;
    while (at + 1 < all.size() && (all.at(at).unread || !all.at(at + 1).unread))
        ++at;
    ASSERT_LT(at + 1, all.size());
    const MailSummary read = all.at(at);
    const MailSummary neighbour = all.at(at + 1);
    select({read});
    session().archiveSelected();
    EXPECT_EQ(session().selectedMailIDs(), Session::IdSet{neighbour.id});
    advance(1s);
    EXPECT_TRUE(listed(neighbour.subject).unread);
    EXPECT_TRUE(callsOf(QStringLiteral("markRead")).isEmpty());
}

TEST_F(ReadStateTest, AStaleListParksTheMark)
{
    const MailSummary mail = shownWith(true, 1).value(0);
    session().setFreshLists({});
    select({mail});
    ASSERT_TRUE(advanceUntil([&] { return session().readWhenFresh.has_value(); }));
    EXPECT_EQ(session().readWhenFresh, mail.id);
    EXPECT_TRUE(listed(mail.subject).unread);
}

TEST_F(ReadStateTest, ARefusedChangeIsTurnedBackWithoutAReload)
{
    harness.control(QStringLiteral("failNext"), {QStringLiteral("markRead"), QStringLiteral("ConnectionError")});
    const MailSummary mail = shownWith(true, 1).value(0);
    const qsizetype loads = callsOf(QStringLiteral("restInterface.loadRange")).size();
    session().setUnread(false, {mail});
    EXPECT_FALSE(listed(mail.subject).unread);
    ASSERT_TRUE(queuesDone());
    EXPECT_TRUE(listed(mail.subject).unread);
    EXPECT_EQ(inboxCount(), startCount);
    EXPECT_EQ(noticeText(), QStringLiteral("Gelezen of ongelezen markeren is mislukt"));
    EXPECT_TRUE(loggedStarting(QStringLiteral("mark read failed: ")));
    EXPECT_TRUE(timed(QStringLiteral("mark read failed")));
    advance(3s);
    EXPECT_EQ(callsOf(QStringLiteral("restInterface.loadRange")).size(), loads);
}

TEST_F(ReadStateTest, AFailedChangeLeavesANewerOppositeOne)
{
    harness.setOnline(false);
    harness.control(QStringLiteral("failNext"), {QStringLiteral("markRead"), QStringLiteral("ConnectionError")});
    const MailSummary mail = shownWith(true, 1).value(0);
    session().setUnread(false, {mail});
    session().setUnread(true, {listed(mail.subject)});
    EXPECT_EQ(inboxCount(), startCount);
    harness.setOnline(true);
    advance(200ms);
    // When the first has failed, the newer change still shows, counted once.
    ASSERT_TRUE(waitUntil([&] { return noticeText().has_value(); }));
    EXPECT_TRUE(listed(mail.subject).unread);
    EXPECT_EQ(inboxCount(), startCount);
    ASSERT_TRUE(queuesDone());
    EXPECT_EQ(callsOf(QStringLiteral("markRead")).size(), 2);
    EXPECT_TRUE(listed(mail.subject).unread);
}

TEST_F(ReadStateTest, OfflineTheMarkWaitsForTheNetwork)
{
    harness.setOnline(false);
    const MailSummary mail = shownWith(true, 1).value(0);
    session().setUnread(false, {mail});
    advance(2s);
    EXPECT_TRUE(callsOf(QStringLiteral("markRead")).isEmpty());
    EXPECT_FALSE(listed(mail.subject).unread);
    harness.setOnline(true);
    advance(200ms);
    ASSERT_TRUE(queuesDone());
    EXPECT_EQ(callsOf(QStringLiteral("markRead")).size(), 1);
}

} // namespace
