#include "OpeningSession.h"

// Opening the selected Tuta mail: from the body store, from the web client after 0.1 s, or not
// at all while it cannot be fetched.

namespace {

using namespace std::chrono_literals;

class OpeningTest : public OpeningSession {};

TEST_F(OpeningTest, RoadOfOneRequest)
{
    show(folder(Folder::Kind::inbox));
    const MailSummary mail = listed(QStringLiteral("Afspraak volgende week"));
    ASSERT_TRUE(mail.unread);
    const MailSummary other = listed(QStringLiteral("Vraag over het project"));
    const qsizetype before = harness.clock.pendingAlarms();

    select({mail});
    // The auto-read wait and the 0.1 s before the fetch.
    ASSERT_TRUE(sleepsPending(before + 2));
    EXPECT_TRUE(callsOf(QStringLiteral("mailDetails")).isEmpty());
    advance(100ms);
    ASSERT_TRUE(waitUntil([&] { return shows(mail); }));
    EXPECT_EQ(callsOf(QStringLiteral("mailDetails")), QList<QJsonArray>{detailsCall(mail, false)});
    EXPECT_TRUE(stored(mail));
    EXPECT_TRUE(session().fetchedAhead.contains(mail.id));
    EXPECT_TRUE(timed(QStringLiteral("open mail fetched")));

    // 0.25 s after the selection the mail is marked read, here and on the server.
    advance(150ms);
    ASSERT_TRUE(waitUntil([&] { return callsOf(QStringLiteral("markRead")).size() == 1; }));
    EXPECT_FALSE(listed(mail.subject).unread);
    QJsonArray ids;
    ids.append(QJsonArray::fromStringList(mail.id));
    EXPECT_EQ(callsOf(QStringLiteral("markRead")).first(), (QJsonArray{ids, false}));

    ASSERT_TRUE(openMail(other));
    harness.control(QStringLiteral("clearCalls"));
    select({listed(mail.subject)});
    ASSERT_TRUE(waitUntil([&] { return shows(mail); }));
    EXPECT_TRUE(timed(QStringLiteral("open mail from disk")));
    advance(300ms);
    EXPECT_FALSE(detailsAsked(mail));
    session().mailShown();
    EXPECT_TRUE(timed(QStringLiteral("open mail shown")));
}

TEST_F(OpeningTest, NothingOrSeveralSelectedClearsTheDetails)
{
    show(folder(Folder::Kind::inbox));
    const MailSummary first = session().mails().at(0);
    const MailSummary second = session().mails().at(1);
    ASSERT_TRUE(openMail(first));

    const QList<QList<MailSummary>> selections{{first, second}, {}};
    for (const QList<MailSummary> &selection : selections) {
        SCOPED_TRACE(selection.size());
        select({first});
        ASSERT_TRUE(waitUntil([&] { return shows(first); }));
        harness.control(QStringLiteral("clearCalls"));
        select(selection);
        ASSERT_TRUE(waitUntil([&] { return !session().details() && !session().detailsFor(); }));
        advance(200ms);
        EXPECT_TRUE(harness.calls().isEmpty());
    }
}

TEST_F(OpeningTest, ASelectionThatMovesOnWithinTheDelayFetchesNothing)
{
    show(folder(Folder::Kind::inbox));
    const MailSummary first = session().mails().at(3);
    const MailSummary second = session().mails().at(4);
    select({first});
    ASSERT_TRUE(sleepsPending(1));
    advance(50ms);
    select({second});
    ASSERT_TRUE(waitUntil([&] { return timed(QStringLiteral("open mail left before it was shown")); }));
    ASSERT_TRUE(advanceUntil([&] { return shows(second); }));
    EXPECT_EQ(callsOf(QStringLiteral("mailDetails")), QList<QJsonArray>{detailsCall(second, false)});
}

struct WaitingCase {
    const char *name;
    bool offline;
    std::optional<Session::State::Kind> state;
};

TEST_F(OpeningTest, AMailThatCannotBeFetchedWaitsForAConnection)
{
    show(folder(Folder::Kind::inbox));
    const WaitingCase cases[] = {
        {"offline", true, std::nullopt},
        {"tuta resuming", false, Kind::resuming},
    };
    qsizetype index = 5;
    for (const WaitingCase &waitingCase : cases) {
        SCOPED_TRACE(waitingCase.name);
        const MailSummary shownBefore = session().mails().at(index++);
        ASSERT_TRUE(openMail(shownBefore));

        const MailSummary mail = session().mails().at(index++);
        harness.control(QStringLiteral("clearCalls"));
        if (waitingCase.offline)
            harness.setOnline(false);
        if (waitingCase.state)
            session().setState(*waitingCase.state);
        select({mail});
        ASSERT_TRUE(waitUntil([&] { return session().waitingForConnection() == mail.id; }));
        EXPECT_FALSE(session().details());
        EXPECT_FALSE(session().detailsFor());
        EXPECT_TRUE(timed(QStringLiteral("open mail waiting for a connection")));
        advance(400ms);
        EXPECT_TRUE(callsOf(QStringLiteral("mailDetails")).isEmpty());

        harness.setOnline(true);
        session().setState(Kind::loggedIn);
        select({shownBefore});
        ASSERT_TRUE(waitUntil([&] { return shows(shownBefore); }));
        EXPECT_FALSE(session().waitingForConnection());
    }
}

TEST_F(OpeningTest, ADraftIsShownButNeverStored)
{
    show(folder(Folder::Kind::draft));
    const MailSummary draft = session().mails().at(0);
    ASSERT_TRUE(openMail(draft));
    EXPECT_TRUE(session().details()->isDraft);
    drainEvents();
    EXPECT_FALSE(stored(draft));
}

TEST_F(OpeningTest, AFailedFetchShowsItsTextUntilTheNextOpen)
{
    show(folder(Folder::Kind::inbox));
    const MailSummary first = session().mails().at(0);
    const MailSummary second = session().mails().at(1);
    ASSERT_TRUE(openMail(first));

    harness.control(QStringLiteral("failNext"), {QStringLiteral("mailDetails"), QStringLiteral("ConnectionError"), QStringLiteral("offline")});
    select({second});
    ASSERT_TRUE(advanceUntil([&] { return session().error().has_value(); }));
    EXPECT_EQ(*session().error(), QStringLiteral("Geen verbinding met Tuta."));
    EXPECT_TRUE(logged(QStringLiteral("details failed: mailDetails: ConnectionError: offline")));
    // The details of the mail before stay; the detail view shows its placeholder for them.
    EXPECT_EQ(session().detailsFor(), first.id);
    EXPECT_FALSE(stored(second));

    select({first});
    ASSERT_TRUE(waitUntil([&] { return !session().error(); }));
}

TEST_F(OpeningTest, AFetchAnsweredAfterALogoutWritesNothing)
{
    const Folder inbox = folder(Folder::Kind::inbox);
    show(inbox);
    const MailSummary mail = session().mails().at(7);
    // The web client's own answer for the mail, handed out again after the sign-out.
    QJsonObject answer = runTask(session().bridge->shim(QStringLiteral("mailDetails"), detailsCall(mail, false)))->toObject();
    answer.insert(QStringLiteral("timings"), QJsonObject{{QStringLiteral("worker"), 1}});
    harness.control(QStringLiteral("clearCalls"));
    harness.control(QStringLiteral("delay"), {QStringLiteral("mailDetails"), 1000});
    harness.control(QStringLiteral("answerNext"), {QStringLiteral("mailDetails"), answer});
    select({mail});
    ASSERT_TRUE(advanceUntil([&] { return callsOf(QStringLiteral("mailDetails")).size() == 1; }));
    runTask(session().logout());
    ASSERT_TRUE(waitUntil([&] { return logged(QStringLiteral("mail details ms: worker=1")); }));
    drainEvents();
    runTask(session().bodies->has(mail.id)); // the store's queue has run whatever was put in before
    EXPECT_FALSE(stored(mail));
    EXPECT_FALSE(session().details());
    EXPECT_TRUE(session().cache.mails.value(inbox.entries).isEmpty());
}

} // namespace
