// The client against a scripted server, for what a real server will not do: drops, malformed
// replies, stalls, bytes one at a time, and the timing of IDLE, DONE and the watchdog.
#include "protocols/IMAPClient.h"
#include "support/ManualClock.h"
#include "support/NetworkError.h"
#include "support/RunTask.h"
#include "support/ScriptedIMAPPeer.h"

#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;

namespace {

// A manual clock that remembers the delays asked of it, so a test can wait until a timer is set.
class RecordingClock final : public Clock {
public:
    Duration now() const override { return m_clock.now(); }
    std::unique_ptr<Alarm> schedule(Duration delay, std::function<void()> fire) override
    {
        m_delays.push_back(delay);
        return m_clock.schedule(delay, std::move(fire));
    }
    void advance(Duration by) { m_clock.advance(by); }
    qsizetype scheduled(Duration delay) const { return std::count(m_delays.begin(), m_delays.end(), delay); }

private:
    ManualClock m_clock;
    std::vector<Duration> m_delays;
};

// One scripted exchange: the command (what follows the tag, or a whole untagged line such as
// DONE) and the reply, in which $TAG stands for the command's tag (an untagged line's is the
// last tag seen). Each step answers once, in the order given.
struct Step {
    QByteArray command;
    QByteArray reply;
};

ScriptedIMAPPeer::Responder script(QList<Step> steps)
{
    struct State {
        QList<Step> steps;
        QByteArray lastTag;
    };
    auto state = std::make_shared<State>(State{std::move(steps), {}});
    return [state](ScriptedIMAPPeer &peer, const ScriptedIMAPPeer::Command &command) {
        const QByteArray &line = command.line;
        const qsizetype space = line.indexOf(' ');
        const QByteArray rest = space < 0 ? QByteArray() : line.sliced(space + 1);
        for (qsizetype i = 0; i < state->steps.size(); ++i) {
            const Step step = state->steps[i];
            const bool tagged = space > 0 && rest.startsWith(step.command);
            if (!tagged && line != step.command)
                continue;
            if (tagged)
                state->lastTag = line.first(space);
            state->steps.removeAt(i);
            QByteArray reply = step.reply;
            peer.write(reply.replace("$TAG", state->lastTag));
            return;
        }
        // An unscripted command fails at once instead of leaving the test waiting.
        if (space > 0)
            peer.write(line.first(space) + " BAD unscripted\r\n");
    };
}

template<typename Error, typename T>
std::optional<Error> thrown(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const Error &error) {
        return error;
    } catch (const std::exception &other) {
        ADD_FAILURE() << "another error: " << other.what();
    }
    return std::nullopt;
}

class IMAPScriptedClient : public ::testing::Test {
protected:
    void start(QList<Step> steps, QByteArray greeting = "* OK scripted ready\r\n")
    {
        peer = std::make_unique<ScriptedIMAPPeer>(script(std::move(steps)), std::move(greeting));
        client = makeClient();
        runTask(client->connect());
    }

    std::unique_ptr<IMAPClient> makeClient()
    {
        IMAPClient::Options options;
        options.clock = &clock;
        return std::make_unique<IMAPClient>(u"127.0.0.1"_qs, peer->port(), false, options);
    }

    void waitForTimer(Clock::Duration delay, qsizetype count = 1)
    {
        ASSERT_TRUE(waitUntil([&] { return clock.scheduled(delay) >= count; }));
        drainEvents();
    }

    RecordingClock clock;
    std::unique_ptr<ScriptedIMAPPeer> peer;
    std::unique_ptr<IMAPClient> client;
};

TEST_F(IMAPScriptedClient, TagsCountOnAndARefusalQuotesTheReply)
{
    start({{"SELECT", "$TAG NO [NONEXISTENT] Mailbox doesn't exist: Nope\r\n"}, {"SELECT", "* 3 EXISTS\r\n$TAG OK done\r\n"}});
    const auto failure = thrown<IMAPClient::Failure>(client->select(u"Nope"_qs));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description(), u"SELECT \"Nope\": NO [NONEXISTENT] Mailbox doesn't exist: Nope"_qs);
    EXPECT_TRUE(failure->fromServer);
    EXPECT_FALSE(failure->notFound);
    EXPECT_EQ(runTask(client->select(u"INBOX"_qs)), 3);
    EXPECT_EQ(peer->lines(), (QList<QByteArray>{"S1 SELECT \"Nope\"", "S2 SELECT \"INBOX\""}));
}

struct ReplyCase {
    const char *name;
    QByteArray reply;
    std::optional<QString> failure; // none: the search succeeds with UID 4
};

class IMAPTaggedReply : public IMAPScriptedClient, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(IMAPTaggedReply, EndsTheCommandOnlyWithItsOwnTag)
{
    start({{"UID SEARCH", GetParam().reply}});
    auto task = client->search(u"<abcdefghij@example.nl>"_qs);
    if (!GetParam().failure) {
        EXPECT_EQ(runTask(std::move(task)), QList<quint32>{4});
        return;
    }
    const auto failure = thrown<IMAPClient::Failure>(std::move(task));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description(), *GetParam().failure);
    EXPECT_TRUE(failure->fromServer);
}

INSTANTIATE_TEST_SUITE_P(Replies, IMAPTaggedReply, ::testing::Values(
    ReplyCase{"longer_tag_is_not_ours", "S12 NO other\r\n* SEARCH 4 x\r\n$TAG OK done\r\n", std::nullopt},
    ReplyCase{"tag_without_blank_is_not_ours", "S1NO\r\n* SEARCH 4\r\n$TAG OK done\r\n", std::nullopt},
    ReplyCase{"small_letter_ok_is_a_refusal_cut_at_40", "$TAG ok done\r\n", u"UID SEARCH HEADER MESSAGE-ID \"<abcdefghi: ok done"_qs},
    ReplyCase{"reply_cut_at_200_bytes_inside_a_character", "$TAG NO " + QByteArray(193, 'a') + "\xc3\xa9 tail\r\n",
        u"UID SEARCH HEADER MESSAGE-ID \"<abcdefghi: NO "_qs + QString(193, u'a') + u"\uFFFD"_qs}),
    [](const auto &info) { return std::string(info.param.name); });

struct InjectionCase {
    const char *name;
    std::function<QCoro::Task<>(IMAPClient &)> operation;
};

class IMAPLineBreakInArgument : public IMAPScriptedClient, public ::testing::WithParamInterface<InjectionCase> {};

TEST_P(IMAPLineBreakInArgument, IsRefusedBeforeAnythingIsSent)
{
    start({});
    const auto failure = thrown<IMAPClient::Failure>(GetParam().operation(*client));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description(), u"ongeldig teken in opdracht"_qs);
    EXPECT_TRUE(failure->fromServer);
    drainEvents();
    EXPECT_TRUE(peer->received().isEmpty());
}

QCoro::Task<> loginAs(IMAPClient &client, QString user, QString password)
{
    co_await client.login(std::move(user), std::move(password));
}

QCoro::Task<> searchFor(IMAPClient &client, QString messageId)
{
    co_await client.search(std::move(messageId));
}

QCoro::Task<> fetchParts(IMAPClient &client, QStringList paths)
{
    co_await client.parts(1, std::move(paths));
}

INSTANTIATE_TEST_SUITE_P(Arguments, IMAPLineBreakInArgument, ::testing::Values(
    InjectionCase{"user_with_crlf", [](IMAPClient &c) { return loginAs(c, u"a\r\nX1 DELETE INBOX"_qs, u"pw"_qs); }},
    InjectionCase{"password_with_lf", [](IMAPClient &c) { return loginAs(c, u"a"_qs, u"pw\nX1 LOGOUT"_qs); }},
    InjectionCase{"message_id_with_nul", [](IMAPClient &c) { return searchFor(c, QString(u"<a@b>\0x"_qs)); }},
    InjectionCase{"message_id_with_cr", [](IMAPClient &c) { return searchFor(c, u"<a@b>\rX1 EXPUNGE"_qs); }},
    InjectionCase{"flag_with_crlf", [](IMAPClient &c) { return c.addFlag(u"\\Seen)\r\nX1 EXPUNGE"_qs, {1}); }},
    InjectionCase{"part_path_with_lf", [](IMAPClient &c) { return fetchParts(c, {u"1]\nX1 EXPUNGE"_qs}); }},
    InjectionCase{"append_flags_with_crlf", [](IMAPClient &c) { return c.append(u"INBOX"_qs, "x", u"()\r\nX1 EXPUNGE"_qs); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(IMAPScriptedClient, UnexpectedGreetingsFail)
{
    const struct {
        QByteArray greeting;
        QString description;
    } cases[] = {
        {"* PREAUTH logged in already\r\n", u"onverwachte begroeting: * PREAUTH logged in already"_qs},
        {"* BYE too busy\r\n", u"onverwachte begroeting: * BYE too busy"_qs},
        {"* O\r\n", u"onverwachte begroeting: * O"_qs},
    };
    for (const auto &c : cases) {
        peer = std::make_unique<ScriptedIMAPPeer>(ScriptedIMAPPeer::Responder(), c.greeting);
        client = makeClient();
        const auto failure = thrown<IMAPClient::Failure>(client->connect());
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->description(), c.description);
        EXPECT_FALSE(failure->fromServer);
    }
}

TEST_F(IMAPScriptedClient, ADropInsideALiteralFailsTheRead)
{
    peer = std::make_unique<ScriptedIMAPPeer>([](ScriptedIMAPPeer &p, const ScriptedIMAPPeer::Command &) {
        p.write("* 1 FETCH (UID 5 BODY[] {100}\r\nabc");
        p.close();
    });
    client = makeClient();
    runTask(client->connect());
    const auto failure = thrown<IMAPClient::Failure>(client->message(5));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description(), u"server sloot de verbinding"_qs);
    EXPECT_FALSE(failure->fromServer);
}

TEST_F(IMAPScriptedClient, MalformedResponsesAreSkipped)
{
    const QByteArray garbage = "* 1 FETCH (UID\r\n* 1 FETCH UID 5 BODY[] x\r\n* \"unclosed\r\n* 1 FETCH ((((\r\n"
                               "* 2 FETCH (BODY[] {3}\r\nabc UID)\r\n)))\r\n\r\n";
    start({{"UID FETCH 5 (BODY.PEEK[])", garbage + "$TAG OK done\r\n"}, {"UID FETCH 7 (BODY.PEEK[])", "$TAG OK done\r\n"},
        {"FETCH 1:2", garbage + "* 2 FETCH (UID 9 FLAGS (\\Seen))\r\n$TAG OK done\r\n"}});
    EXPECT_EQ(runTask(client->message(5)), QByteArray("abc"));

    const auto failure = thrown<IMAPClient::Failure>(client->message(7));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description(), u"bericht 7 niet gevonden"_qs);
    EXPECT_TRUE(failure->fromServer);
    EXPECT_TRUE(failure->notFound);

    const auto messages = runTask(client->newest(50, 2));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.front().uid, 9u);
}

TEST_F(IMAPScriptedClient, BytesOneAtATime)
{
    peer = std::make_unique<ScriptedIMAPPeer>([](ScriptedIMAPPeer &p, const ScriptedIMAPPeer::Command &command) {
        p.writeBytewise("* 1 FETCH (UID 5 BODY[] {8}\r\nab\r\n{2}c)\r\n" + command.tag + " OK done\r\n");
    }, QByteArray());
    client = makeClient();
    auto connecting = client->connect();
    ASSERT_TRUE(waitUntil([&] { return peer->port() != 0; }));
    drainEvents();
    peer->writeBytewise("* OK slow server\r\n");
    runTask(std::move(connecting));
    EXPECT_EQ(runTask(client->message(5)), QByteArray("ab\r\n{2}c"));
}

TEST_F(IMAPScriptedClient, AStalledReplyTimesOut)
{
    start({{"SELECT", ""}});
    auto task = client->select(u"INBOX"_qs);
    waitForTimer(120s);
    clock.advance(119s);
    drainEvents();
    clock.advance(1s);
    const auto error = thrown<NetworkError>(std::move(task));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), u"time-out"_qs);
}

TEST_F(IMAPScriptedClient, AStalledGreetingTimesOut)
{
    peer = std::make_unique<ScriptedIMAPPeer>(ScriptedIMAPPeer::Responder(), QByteArray());
    client = makeClient();
    auto task = client->connect();
    waitForTimer(30s);
    clock.advance(30s);
    const auto error = thrown<NetworkError>(std::move(task));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), u"time-out"_qs);
}

TEST_F(IMAPScriptedClient, AnOversizedLiteralClosesTheConnection)
{
    start({{"UID FETCH", "* 1 FETCH (BODY[] {300000000}\r\n"}});
    const auto failure = thrown<IMAPClient::Failure>(client->message(1));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description(), u"antwoord te groot"_qs);
    EXPECT_FALSE(failure->fromServer);
    EXPECT_EQ(thrown<IMAPClient::Failure>(client->select(u"INBOX"_qs))->description(), u"niet verbonden"_qs);
}

TEST_F(IMAPScriptedClient, AfterDisconnectNothingIsSent)
{
    start({});
    client->disconnect();
    EXPECT_EQ(thrown<IMAPClient::Failure>(client->select(u"INBOX"_qs))->description(), u"niet verbonden"_qs);
    runTask(client->logout());
    drainEvents();
    EXPECT_TRUE(peer->received().isEmpty());
}

TEST_F(IMAPScriptedClient, AppendReadsPastUntaggedResponsesBeforeTheContinuation)
{
    start({{"APPEND", "* 3 EXISTS\r\n+ Ready for literal data\r\n"}, {"body", "$TAG OK [APPENDUID 1 5] Append completed.\r\n"}});
    runTask(client->append(u"Sent Messages"_qs, "Subject: x\r\n\r\nbody", u"(\\Seen)"_qs));
    EXPECT_TRUE(peer->received().startsWith("S1 APPEND \"Sent Messages\" (\\Seen) {18}\r\nSubject: x\r\n\r\nbody\r\n"));
}

TEST_F(IMAPScriptedClient, AppendRefusedInsteadOfTheContinuationSendsNoMessage)
{
    start({{"APPEND", "$TAG NO [TRYCREATE] Mailbox doesn't exist: Nope\r\n"}});
    const auto failure = thrown<IMAPClient::Failure>(client->append(u"Nope"_qs, "Subject: x\r\n\r\nbody", u"()"_qs));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description(), u"APPEND: S1 NO [TRYCREATE] Mailbox doesn't exist: Nope"_qs);
    EXPECT_TRUE(failure->fromServer);
    drainEvents();
    EXPECT_FALSE(peer->received().contains("body"));
}

TEST_F(IMAPScriptedClient, PreviewsFetchOncePerTextPartPath)
{
    const QByteArray plain = R"(("text" "plain" ("charset" "utf-8") NIL NIL "7bit" 5 1))";
    const QByteArray html = R"(("text" "html" NIL NIL NIL "7bit" 5 1))";
    start({{"UID FETCH 1,2,3,4 (UID BODYSTRUCTURE)",
               "* 1 FETCH (UID 1 BODYSTRUCTURE " + plain + ")\r\n* 2 FETCH (UID 2 BODYSTRUCTURE (" + plain + html
                   + " \"alternative\"))\r\n* 3 FETCH (UID 3 BODYSTRUCTURE ((" + html + plain + " \"alternative\") \"mixed\"))\r\n"
                   "* 4 FETCH (UID 4 BODYSTRUCTURE (\"image\" \"png\" NIL NIL NIL \"base64\" 9))\r\n$TAG OK done\r\n"},
        {"UID FETCH 1,2 (BODY.PEEK[1]<0.64>)", "* 1 FETCH (UID 1 BODY[1]<0> \"Hallo\")\r\n* 2 FETCH (UID 2 BODY[1]<0> {4}\r\nDag!)\r\n$TAG OK done\r\n"},
        {"UID FETCH 3 (BODY.PEEK[1.2]<0.64>)", "* 3 FETCH (UID 3 BODY[1.2]<0> NIL)\r\n$TAG OK done\r\n"}});
    const auto previews = runTask(client->previews({1, 2, 3, 4}, 64));
    EXPECT_EQ(previews, (QHash<quint32, QString>{{1, u"Hallo"_qs}, {2, u"Dag!"_qs}}));
    EXPECT_EQ(peer->lines().size(), 3);
}

struct IdleCase {
    const char *name;
    QList<Step> steps;
    bool timesOut;        // the IDLE timer has to end it
    bool changed;
    qsizetype doneCount;
};

class IMAPIdle : public IMAPScriptedClient, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(IMAPIdle, ReportsChangesAndSendsOneDone)
{
    start(GetParam().steps);
    auto task = client->idle(1500s);
    if (GetParam().timesOut) {
        waitForTimer(1500s);
        clock.advance(1500s);
    }
    EXPECT_EQ(runTask(std::move(task)), GetParam().changed);
    EXPECT_EQ(peer->lines().count("DONE"), GetParam().doneCount);
}

INSTANTIATE_TEST_SUITE_P(Idles, IMAPIdle, ::testing::Values(
    IdleCase{"exists_sends_done_at_once", {{"IDLE", "+ idling\r\n* 4 EXISTS\r\n"}, {"DONE", "$TAG OK IMAPIdle completed.\r\n"}}, false, true, 1},
    IdleCase{"expunge_is_a_change", {{"IDLE", "+ idling\r\n* 2 EXPUNGE\r\n"}, {"DONE", "$TAG OK IMAPIdle completed.\r\n"}}, false, true, 1},
    IdleCase{"new_flags_are_a_change", {{"IDLE", "+ idling\r\n* 3 FETCH (FLAGS (\\Seen))\r\n"}, {"DONE", "$TAG OK done\r\n"}}, false, true, 1},
    IdleCase{"several_changes_one_done",
        {{"IDLE", "+ idling\r\n* 4 EXISTS\r\n* 1 RECENT\r\n* 5 EXISTS\r\n"}, {"DONE", "* 6 EXISTS\r\n$TAG OK done\r\n"}}, false, true, 1},
    IdleCase{"recent_alone_is_no_change", {{"IDLE", "+ idling\r\n* 1 RECENT\r\n* OK Still here\r\n"}, {"DONE", "$TAG OK done\r\n"}}, true, false, 1},
    IdleCase{"server_ends_idle_itself", {{"IDLE", "+ idling\r\n$TAG OK ended by server\r\n"}}, false, false, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(IMAPScriptedClient, IdleRefusals)
{
    const struct {
        QByteArray reply;
        QString description;
    } cases[] = {
        {"* 1 EXISTS\r\n+ idling\r\n", u"IDLE: * 1 EXISTS"_qs},
        {"$TAG BAD no idle here\r\n", u"IDLE: S1 BAD no idle here"_qs},
    };
    for (const auto &c : cases) {
        start({{"IDLE", c.reply}});
        const auto failure = thrown<IMAPClient::Failure>(client->idle(1500s));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->description(), c.description);
        EXPECT_TRUE(failure->fromServer);
    }
    start({{"IDLE", "+ idling\r\n$TAG NO [LIMIT] too many\r\n"}});
    EXPECT_EQ(thrown<IMAPClient::Failure>(client->idle(1500s))->description(), u"IDLE: S1 NO [LIMIT] too many"_qs);
}

TEST_F(IMAPScriptedClient, AByeInsteadOfTheIdleContinuationIsNoRefusal)
{
    start({{"IDLE", "* BYE Server shutting down.\r\n"}});
    const auto failure = thrown<IMAPClient::Failure>(client->idle(1500s));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description(), u"IDLE: * BYE Server shutting down."_qs);
    EXPECT_FALSE(failure->fromServer);
}

TEST_F(IMAPScriptedClient, WatchdogAbortsAnUnansweredDone)
{
    start({{"IDLE", "+ idling\r\n"}});
    auto task = client->idle(1500s);
    waitForTimer(1500s);
    clock.advance(1500s);
    ASSERT_TRUE(waitUntil([&] { return peer->hasLine("DONE"); }));
    waitForTimer(30s);
    clock.advance(30s);
    const auto error = thrown<NetworkError>(std::move(task));
    ASSERT_TRUE(error);
}

TEST_F(IMAPScriptedClient, WatchdogSparesAnAnsweredDone)
{
    // The watcher starts the next IDLE at once; the DONE of the first was answered, so 30 s into
    // the second the connection must still stand.
    start({{"IDLE", "+ idling\r\n"}, {"DONE", "$TAG OK done\r\n"}, {"IDLE", "+ idling\r\n"}, {"DONE", "$TAG OK done\r\n"}});
    auto first = client->idle(1500s);
    waitForTimer(1500s);
    clock.advance(1500s);
    EXPECT_FALSE(runTask(std::move(first)));

    auto second = client->idle(1500s);
    waitForTimer(1500s, 2);
    waitForTimer(30s);
    clock.advance(30s);
    drainEvents();
    peer->write("* 9 EXISTS\r\n");
    EXPECT_TRUE(runTask(std::move(second)));
}

} // namespace
