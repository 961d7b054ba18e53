#include "OpeningSession.h"

// Tuta's live events through the real bridge: counters, delayed reloads of touched lists, new
// mails in the shown list and their announcements.

namespace {

using namespace std::chrono_literals;

class LiveUpdatesTest : public OpeningSession {
protected:
    void SetUp() override
    {
        OpeningSession::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        inbox = folder(Folder::Kind::inbox);
        show(inbox);
        harness.control(QStringLiteral("clearCalls"));
    }

    // A new mail in the inbox, reported by the stand-in as a live push or not.
    Id deliver(const QJsonObject &fields, bool live = true) const
    {
        return harness.control(QStringLiteral("deliver"), {fields, live}).toVariant().toStringList();
    }

    // How often the inbox list was read from the web client.
    qsizetype inboxLoads() const
    {
        const QList<QJsonArray> loads = callsOf(QStringLiteral("restInterface.loadRange"));
        return std::count_if(loads.begin(), loads.end(), [&](const QJsonArray &args) { return args.at(1) == inbox.entries; });
    }

    bool listed(const Id &mailId) const
    {
        const auto &all = session().mails();
        return std::any_of(all.begin(), all.end(), [&](const MailSummary &mail) { return mail.id == mailId; });
    }

    // The newest entry of the inbox, as a live batch names it.
    Id newestEntry() const
    {
        const QJsonValue entries = *runTask(session().bridge->call(QStringLiteral("restInterface"), QStringLiteral("loadRange"),
            {TutaMail::mailSetEntryTypeRef(), inbox.entries, TutaMail::maxEntryId(), 1, true}));
        return entries.toArray().at(0).toObject().value(QLatin1String("_id")).toVariant().toStringList();
    }

    Folder inbox;
};

TEST_F(LiveUpdatesTest, ACountersMessageMergesIntoTheCounters)
{
    session().setUnreadCounters({{QStringLiteral("elsewhere"), 4}});
    const QJsonObject counters{{QStringLiteral("mailGroup"), QStringLiteral("demo-mailgroup")},
        {QStringLiteral("counterValues"), QJsonArray{QJsonObject{{QStringLiteral("counterId"), inbox.id.at(1)}, {QStringLiteral("count"), QStringLiteral("7")}}}}};
    harness.control(QStringLiteral("post"), {QJsonObject{{QStringLiteral("kind"), QStringLiteral("main")},
        {QStringLiteral("facade"), QStringLiteral("eventController")}, {QStringLiteral("method"), QStringLiteral("onCountersUpdateReceived")},
        {QStringLiteral("args"), QJsonArray{counters}}}});
    ASSERT_TRUE(waitUntil([&] { return session().unread().value(inbox.id.at(1)) == 7; }));
    EXPECT_EQ(session().unread().value(QStringLiteral("elsewhere")), 4);
    EXPECT_EQ(session().unreadCount(inbox), 7);
    EXPECT_EQ(harness.badge->current(), QStringLiteral("7"));
    EXPECT_TRUE(logged(QStringLiteral("live: 0 lists, 0 mails, 0 new, 1 counters")));
}

TEST_F(LiveUpdatesTest, BatchesWhileNotSignedInAreIgnored)
{
    session().setState(Kind::resuming);
    deliver({});
    drainEvents();
    waitUntil([&] { return logged(QStringLiteral("state: resuming")); });
    advance(3s);
    EXPECT_EQ(inboxLoads(), 0);
    const auto lines = log.lines();
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const LogCapture::Line &line) { return line.text.startsWith(QLatin1String("live:")); }));
}

TEST_F(LiveUpdatesTest, ATouchedListReloadsOnceAndALivePushOnceMore)
{
    // A live change of a shown mail: one load after 0.3 s, another 2.2 s after that one.
    const MailSummary shown = session().mails().at(2);
    runTask(session().mail->setUnread(!shown.unread, QList<MailSummary>{shown}));
    ASSERT_TRUE(waitUntil([&] { return session().reloadTask().has_value(); }));
    advance(299ms);
    EXPECT_EQ(inboxLoads(), 0);
    advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return inboxLoads() == 1 && !session().loadInFlight(); }));
    advance(2199ms);
    EXPECT_EQ(inboxLoads(), 1);
    advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return inboxLoads() == 2 && !session().loadInFlight(); }));
    advance(5s);
    EXPECT_EQ(inboxLoads(), 2);

    // A mail delivered without a live push: one load.
    deliver({}, false);
    ASSERT_TRUE(waitUntil([&] { return logged(QStringLiteral("live: 1 lists, 1 mails, 1 new, 0 counters")); }));
    advance(300ms);
    ASSERT_TRUE(waitUntil([&] { return inboxLoads() == 3 && !session().loadInFlight(); }));
    advance(5s);
    EXPECT_EQ(inboxLoads(), 3);

    // Three batches within 0.2 s: one load.
    const LiveUpdate touched{{inbox.entries}, {}, {}, {}, false};
    for (int batch = 0; batch < 3; ++batch) {
        session().apply(touched);
        advance(100ms);
    }
    advance(300ms);
    ASSERT_TRUE(waitUntil([&] { return inboxLoads() == 4 && !session().loadInFlight(); }));
    advance(5s);
    EXPECT_EQ(inboxLoads(), 4);
}

TEST_F(LiveUpdatesTest, ADeliveredMailJoinsTheShownListAtOnceAndOnlyOnce)
{
    const qsizetype before = session().mails().size();
    const Id mailId = deliver({{QStringLiteral("subject"), QStringLiteral("Net binnen")}, {QStringLiteral("unread"), false}});
    // Before any reload: the clock has not moved.
    ASSERT_TRUE(waitUntil([&] { return listed(mailId); }));
    EXPECT_EQ(inboxLoads(), 0);
    EXPECT_EQ(session().mails().first().id, mailId);
    EXPECT_EQ(session().mails().size(), before + 1);
    EXPECT_EQ(session().cache.mailsFor(inbox).first().id, mailId);
    EXPECT_TRUE(logged(QStringLiteral("live: 1 mail added to the list")));
    EXPECT_TRUE(harness.notifier->posted.isEmpty()); // read already

    const LiveUpdate again{{inbox.entries}, {}, {newestEntry()}, {}, true};
    session().apply(again);
    ASSERT_TRUE(waitUntil([&] { return callsOf(QStringLiteral("restInterface.load")).size() >= 2; }));
    drainEvents();
    EXPECT_EQ(session().mails().size(), before + 1);
}

TEST_F(LiveUpdatesTest, AMailForAnotherFolderOrAfterAFolderChangeStaysOut)
{
    session().selectFolder(folder(Folder::Kind::archive));
    session().setMails({});
    const Id mailId = deliver({});
    ASSERT_TRUE(waitUntil([&] { return harness.notifier->posted.size() == 1; }));
    drainEvents();
    EXPECT_FALSE(listed(mailId));
}

TEST_F(LiveUpdatesTest, AnUnreadLiveMailIsAnnouncedAndFetchedAhead)
{
    const Id mailId = deliver({{QStringLiteral("subject"), QStringLiteral("Hallo")}});
    ASSERT_TRUE(waitUntil([&] { return harness.notifier->posted.size() == 1; }));
    EXPECT_EQ(harness.notifier->posted.first().id, mailId);
    ASSERT_TRUE(waitUntil([&] { return callsOf(QStringLiteral("mailDetails")).contains(QJsonArray{QJsonArray::fromStringList(mailId), true}); }));
    ASSERT_TRUE(waitUntil([&] { return runTask(session().bodies->has(mailId)); }));
    EXPECT_TRUE(session().fetchedAhead.contains(mailId));
}

TEST_F(LiveUpdatesTest, ReadMailsAndQuietBatchesAreNotAnnounced)
{
    const Id read = deliver({{QStringLiteral("unread"), false}});
    const Id quiet = deliver({}, false);
    ASSERT_TRUE(waitUntil([&] { return listed(read) && listed(quiet); }));
    drainEvents();
    EXPECT_TRUE(harness.notifier->posted.isEmpty());
}

TEST_F(LiveUpdatesTest, ANewsletterIsFiledInsteadOfShownOrAnnounced)
{
    const Id letter = deliver({{QStringLiteral("subject"), QStringLiteral("Weekoverzicht")}, {QStringLiteral("newsletter"), true},
        {QStringLiteral("sender"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Nieuws")}, {QStringLiteral("address"), QStringLiteral("nieuws@voorbeeld.nl")}}}});
    const std::optional<Folder> feed = TutaMail::findFolder(Folder::newsletterName(), session().folders());
    ASSERT_TRUE(feed);
    ASSERT_TRUE(waitUntil([&] { return runTask(session().mail->info(letter)).sets.contains(feed->id); }));
    drainEvents();
    EXPECT_FALSE(listed(letter));
    EXPECT_TRUE(harness.notifier->posted.isEmpty());
}

} // namespace
