#include "ActionsSession.h"

// The per-account server queues: order, the wait for readiness, and the failure path.

namespace {

using namespace std::chrono_literals;

Folder projecten(const Session &session)
{
    return TutaMail::findFolder(QStringLiteral("Projecten"), session.folders()).value_or(Folder());
}

class QueuesTest : public ActionsSession {
protected:
    // Removes the mails at once, without a hold.
    void archiveNow(const Session::Mails &mails)
    {
        select(mails);
        session().archiveSelected();
        session().commitHeldAction();
    }

    qsizetype inboxLoads() const
    {
        const QString entries = folder(Folder::Kind::inbox).entries;
        const QList<QJsonArray> loads = callsOf(QStringLiteral("restInterface.loadRange"));
        return std::count_if(loads.begin(), loads.end(), [&](const QJsonArray &args) { return args.at(1) == entries; });
    }
};

TEST_F(QueuesTest, ActionsOfOneAccountReachTheServerInTheirOrder)
{
    harness.control(QStringLiteral("delay"), {QStringLiteral("archive"), 2000});
    const Session::Mails two = shownWith(false, 2);
    archiveNow({two.at(0)});
    EXPECT_EQ(session().runningActions, 1);
    select({two.at(1)});
    session().moveSelected(projecten(session()));
    session().commitHeldAction();
    EXPECT_EQ(session().runningActions, 2);
    ASSERT_TRUE(waitUntil([&] { return callsOf(QStringLiteral("archive")).size() == 1; }));
    // The archive is still delayed: the move waits behind it.
    ASSERT_TRUE(waitUntil([&] { return session().runningActions == 1; }, 5s));
    EXPECT_TRUE(waitUntil([&] { return callsOf(QStringLiteral("move")).size() == 1; }));
    ASSERT_TRUE(queuesDone());
    const QJsonArray calls = harness.calls();
    qsizetype archiveAt = -1;
    qsizetype moveAt = -1;
    for (qsizetype i = 0; i < calls.size(); ++i) {
        const QString name = calls.at(i).toObject().value(QLatin1String("name")).toString();
        if (name == QLatin1String("archive"))
            archiveAt = i;
        if (name == QLatin1String("move"))
            moveAt = i;
    }
    EXPECT_LT(archiveAt, moveAt);
}

TEST_F(QueuesTest, OfflineNothingIsSentUntilTheNetworkReturns)
{
    harness.setOnline(false);
    const Session::Mails three = shownWith(false, 3);
    select(three);
    session().archiveSelected();
    advance(10s);
    EXPECT_FALSE(session().held());
    EXPECT_EQ(session().runningActions, 1);
    advance(5s);
    EXPECT_TRUE(callsOf(QStringLiteral("archive")).isEmpty());
    for (const MailSummary &each : three)
        EXPECT_FALSE(lists(each));

    harness.setOnline(true);
    advance(200ms);
    ASSERT_TRUE(waitUntil([&] { return callsOf(QStringLiteral("archive")).size() == 1; }));
    EXPECT_EQ(callsOf(QStringLiteral("archive")).first(), QJsonArray{idsArgument(three)});
    ASSERT_TRUE(queuesDone());
    EXPECT_TRUE(timed(QStringLiteral("action on server archive: 3 mail")));
}

// Whether a server action waits, runs, or fails with "Niet ingelogd".
TEST_F(QueuesTest, Readiness)
{
    enum Outcome { waits, runs, refused };
    struct Case {
        bool online;
        Session::State::Kind state;
        bool saved;
        bool icloud;
        Outcome outcome;
    };
    using K = Session::State::Kind;
    const QList<Case> cases{
        {false, K::loggedIn, true, false, waits},
        {true, K::loggedIn, true, false, runs},
        {true, K::resuming, true, false, waits},
        {true, K::starting, true, false, waits},
        {true, K::starting, false, false, refused},
        {true, K::loggedOut, true, false, refused},
        {true, K::loggingIn, false, false, refused},
        {true, K::waitingForSecondFactor, false, false, refused},
        {true, K::resuming, true, true, runs},
        {true, K::loggedOut, false, true, runs},
        {false, K::loggedOut, false, true, waits},
    };
    const MailSummary tuta = session().mails().first();
    const MailSummary icloud = icloudMail(QStringLiteral("ann@icloud.com"), QStringLiteral("INBOX"), 7);
    for (const Case &each : cases) {
        SCOPED_TRACE(testing::Message() << "online " << each.online << ", state " << int(each.state) << ", saved " << each.saved
                                        << ", icloud " << each.icloud);
        harness.setOnline(each.online);
        session().setState(each.state);
        session().hasSavedSession = each.saved;
        std::optional<bool> ready;
        Async::spawn([&]() -> QCoro::Task<> { ready = co_await session().waitUntilReady(each.icloud ? icloud : tuta); }, &session());
        advance(1s);
        if (each.outcome == waits) {
            EXPECT_FALSE(ready);
            // Ready again: the waiting one goes on within 0.2 s.
            harness.setOnline(true);
            session().setState(K::loggedIn);
            advance(200ms);
            EXPECT_EQ(ready, true);
        } else {
            EXPECT_EQ(ready, each.outcome == runs);
        }
    }
}

TEST_F(QueuesTest, AFailedArchiveBringsTheMailsBack)
{
    harness.control(QStringLiteral("failNext"), {QStringLiteral("archive"), QStringLiteral("ConnectionError")});
    const Session::Mails two = shownWith(true, 2);
    const Session::Mails before = session().mails();
    const qsizetype loadsBefore = inboxLoads();
    archiveNow(two);
    EXPECT_EQ(inboxCount(), startCount - 2);
    ASSERT_TRUE(queuesDone());
    EXPECT_EQ(session().mails(), before);
    EXPECT_EQ(inboxCount(), startCount);
    EXPECT_EQ(noticeText(), QStringLiteral("Archiveren is mislukt. De mail staat weer in de lijst."));
    EXPECT_TRUE(cached(two.at(0), folder(Folder::Kind::inbox)));
    EXPECT_TRUE(timed(QStringLiteral("action on server archive: failed")));
    EXPECT_TRUE(loggedStarting(QStringLiteral("archive failed: ")));

    // Reloads at 0.3 s and 2.5 s; the notice goes at 4 s.
    advance(300ms);
    ASSERT_TRUE(waitUntil([&] { return inboxLoads() == loadsBefore + 1; }));
    EXPECT_TRUE(waitUntil([&] { return !session().loadInFlight(); }));
    advance(2100ms);
    EXPECT_EQ(inboxLoads(), loadsBefore + 1);
    EXPECT_TRUE(noticeText());
    advance(100ms);
    ASSERT_TRUE(waitUntil([&] { return inboxLoads() == loadsBefore + 2; }));
    advance(1500ms);
    EXPECT_FALSE(noticeText());
}

TEST_F(QueuesTest, ReportShowsTheUserTextAndLogsTheDescription)
{
    session().report(std::make_exception_ptr(IMAPClient::Failure(QStringLiteral("ConnectionError: weg"))), QStringLiteral("download"));
    EXPECT_EQ(noticeText(), QStringLiteral("Mislukt: Geen verbinding met Tuta."));
    EXPECT_TRUE(logged(QStringLiteral("download failed: ConnectionError: weg")));
}

} // namespace
