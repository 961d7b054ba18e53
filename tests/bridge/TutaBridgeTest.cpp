/*
 * Drives a real TutaBridge with the web folder loaded in its page, and checks calls, events,
 * restarts and navigation from the C++ side. The fixture gives each test a fresh profile folder
 * and bridge, and gathers the bridge's events in one list. Tests start the page, wait for its
 * ready event, steer it with nuvoTest scripts through evaluate(), and turn pending calls into an
 * Outcome with run(). Two tests use the bridge before it is started, where a call must fail and
 * foreign messages must be ignored.
 */
#include "EventPrinter.h"

#include "support/Json.h"
#include "support/RunTask.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QWebEnginePage>
#include <gtest/gtest.h>
#include <signal.h>

// Qt wants custom URL schemes registered and this attribute set before the application object is
// constructed, so neither step can move into the fixture.
void beforeApplication()
{
    TutaBridge::registerScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

namespace {

using Event = TutaBridge::Event;
const QString demoPassword = QStringLiteral("mavrel-demo");

QJsonValue json(const char *text)
{
    return Json::parse(QByteArray(text)).value_or(QJsonValue());
}

// The outcome of a finished call: its value, or the error's text.
struct Outcome {
    // Empty both when the call failed and when it answered null, so a test has to look at the
    // error to tell these apart.
    std::optional<QJsonValue> value;
    std::optional<QString> error;
};

// Takes the task by value, so the coroutine owns it for as long as it waits. Only CallError
// becomes text; another exception would pass through to the caller.
QCoro::Task<Outcome> outcome(QCoro::Task<std::optional<QJsonValue>> call)
{
    Outcome result;
    try {
        result.value = co_await std::move(call);
    } catch (const TutaBridge::CallError &error) {
        result.error = error.description();
    }
    co_return result;
}

class TutaBridgeTest : public TempDirTest {
protected:
    void SetUp() override
    {
        // The base class goes first, since open() asks for a path in its folder.
        TempDirTest::SetUp();
        open();
    }

    void TearDown() override
    {
        // The bridge goes while the event list still exists, because its callback writes there.
        // Members are destroyed in reverse order, so without this reset the list would be gone
        // first.
        bridge.reset();
        drainEvents(); // lets the profile finish its files before the folder goes
    }

    // Also used in the middle of a test, to put a second bridge over the same profile. The list is
    // cleared so that ready events of the earlier bridge do not count for the new one.
    void open()
    {
        bridge = std::make_unique<TutaBridge>(QStringLiteral(MAVREL_WEB_FOLDER), path(QStringLiteral("profile")));
        events.clear();
        bridge->onEvent = [this](const Event &event) { events.append(event); };
    }

    void startAndWaitForReady(int readyCount = 1)
    {
        bridge->start();
        // Counts the ready events already in the list too, so a caller expecting another one has
        // to raise the count or clear the list first.
        ASSERT_TRUE(waitUntil([&] { return this->readyCount() >= readyCount; }, std::chrono::seconds(30)));
    }

    int readyCount() const
    {
        return int(std::count_if(events.begin(), events.end(), [](const Event &event) { return event.kind == Event::Kind::ready; }));
    }

    // Runs a script in the page and waits for its value.
    QVariant evaluate(const QString &script)
    {
        // The script's answer arrives later through the event loop, which waitUntil keeps running.
        // An undefined result still fills the optional with an invalid QVariant, so it counts as
        // an answer and does not wait for the timeout.
        std::optional<QVariant> result;
        bridge->webView()->runJavaScript(script, [&](const QVariant &value) { result = value; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(QVariant());
    }

    // Blocks until the call is done. Tests that need a call to stay pending use outcome() directly
    // and pass it to runTask later.
    Outcome run(QCoro::Task<std::optional<QJsonValue>> call) { return runTask(outcome(std::move(call))); }

    std::unique_ptr<TutaBridge> bridge;
    // In order of arrival; tests rely on this when they look at an index or at the last event.
    QList<Event> events;
};

TEST_F(TutaBridgeTest, CallsAndShimFunctionsRoundTrip)
{
    startAndWaitForReady();
    EXPECT_EQ(events.last(), Event::ready(QStringLiteral("0.1.0-stand-in")));
    // Chromium must see the page as shown, or it throttles the web client's timers.
    EXPECT_EQ(evaluate(QStringLiteral("document.visibilityState")).toString(), QStringLiteral("visible"));

    // Error texts are built as "facade.method: error name: message", so this one line checks the
    // name and the message that crossed the bridge.
    const Outcome wrong = run(bridge->call("loginFacade", "createSession",
        QJsonArray{"demo@demo.mavrel.nl", "fout", "Mavrel (Mac)", 2, QJsonValue::Null}));
    EXPECT_EQ(wrong.error, QStringLiteral("loginFacade.createSession: NotAuthenticatedError: invalid credentials"));

    // A password with quotes, a backslash and a line break reaches the page unchanged.
    const QString tricky = QStringLiteral("a\"b'c\\d\n</script>${x}%1");
    // The next createSession answers null, which must come out as an empty value without an error.
    evaluate(QStringLiteral("nuvoTest.answerNext('loginFacade.createSession', null)"));
    const Outcome nothing = run(bridge->call("loginFacade", "createSession", QJsonArray{"x@y.nl", tricky}));
    EXPECT_EQ(nothing.error, std::nullopt);
    EXPECT_EQ(nothing.value, std::nullopt);
    // The last recorded call is this one, and args[1] its password. The text holds characters that
    // would break if it were pasted into a script literal, a script tag, a template string or a
    // QString::arg pattern.
    EXPECT_EQ(evaluate(QStringLiteral("nuvoTest.calls().pop().args[1]")).toString(), tricky);

    const Outcome login = run(bridge->call("loginFacade", "createSession",
        QJsonArray{"demo@demo.mavrel.nl", demoPassword, "Mavrel (Mac)", 2, QJsonValue::Null}));
    ASSERT_TRUE(login.value) << login.error.value_or(QString()).toStdString();
    EXPECT_EQ(login.value->toObject().value("userGroupInfo").toObject().value("mailAddress").toString(), "demo@demo.mavrel.nl");

    // Dates and bytes travel in their JSON forms, both ways, unchanged.
    const QJsonValue special = json(R"({"sentDate":{"$date":1500.5},"data":{"$bytes":"AAEC/w=="},"list":[1,"two",null,false]})");
    // The same value serves as the prepared answer and as the argument, so one call tests both
    // directions. The half in 1500.5 would show a date rounded to whole numbers.
    evaluate(QStringLiteral("nuvoTest.answerNext('mailDetails', ") + QString::fromUtf8(Json::compact(special)) + ")");
    const Outcome details = run(bridge->shim("mailDetails", QJsonArray{special, true}));
    EXPECT_EQ(details.value, std::optional<QJsonValue>(special));
    // Comparing compact text also covers the order of the keys and the true that follows the
    // object.
    EXPECT_EQ(evaluate(QStringLiteral("JSON.stringify(nuvoTest.calls().pop().args)")).toString(),
        QString::fromUtf8(Json::compact(QJsonArray{special, true})));

    // A shim function has no facade, so its error begins with the function name alone.
    evaluate(QStringLiteral("nuvoTest.failNext('mailInfo', 'ConnectionError', 'geen verbinding')"));
    EXPECT_EQ(run(bridge->shim("mailInfo", QJsonArray{})).error, QStringLiteral("mailInfo: ConnectionError: geen verbinding"));
    // This error comes from the page's own lookup of the function; an unknown name must end the
    // call with an error and not leave it waiting.
    EXPECT_EQ(run(bridge->shim("noSuchFunction", QJsonArray{})).error,
        QStringLiteral("noSuchFunction: TypeError: window.nuvo[request.fn] is not a function"));
}

struct SanitizeCase {
    const char *name;
    const char *html;
    const char *headers;
    const char *expected; // the keys of the answer that the case is about
    // A single substring, unlike htmlLacks, which is split at each '|' into texts that must all be
    // absent. With an empty htmlLacks nothing is checked.
    const char *htmlHolds;
    const char *htmlLacks;
};

TEST_F(TutaBridgeTest, SanitizesMail)
{
    // The two image cases differ in size and outcome. The 200 wide one stays, without its https
    // src but with data-nuvo-src, and counts as 1 remote image. The 1 by 1 one is removed and
    // counts as 1 tracker and 0 remote images. Where the headers offer both mailto and https along
    // with List-Unsubscribe-Post, the https address must win, with type "post".
    const SanitizeCase cases[] = {
        {"scripts, handlers, forms and frames go", R"html(<p onclick="x()">Hoi<script>alert(1)</script></p><form><input></form><iframe src="https://a.nl"></iframe><a href="javascript:x()">k</a>)html",
            "", R"({"remoteImages":0,"trackers":0,"hasExternalContent":false,"looksLikeNewsletter":false})", "Hoi", "script|onclick|<form|<iframe|javascript:"},
        {"inline image becomes a data URL", R"(<img src="cid:foto@x">)", "", R"({"remoteImages":0})", "data:image/png;base64,iVBO", "cid:"},
        {"unknown inline image stays", R"(<img src="cid:ander@x">)", "", R"({"remoteImages":0})", "cid:ander@x", "data:"},
        {"remote image is blocked and counted", R"(<img src="https://beeld.example/a.png" width="200">)", "",
            R"({"remoteImages":1,"hasExternalContent":true})", "data-nuvo-src", R"( src="https://)"},
        {"tracking pixel goes", R"(<p>x</p><img src="https://a.example/p.gif" width="1" height="1">)", "",
            R"({"trackers":1,"remoteImages":0,"hasExternalContent":false})", "<p>x</p>", "p.gif"},
        {"tracking link is cleaned", R"(<a href="https://a.example/x?utm_source=n&amp;id=3">lees</a>)", "",
            R"({"cleanedLinks":1})", "https://a.example/x?id=3", "utm_"},
        {"one-click unsubscribe", "<p>x</p>", "From: a@b.nl\nList-Unsubscribe: <mailto:af@b.nl>, <https://b.nl/af>\nList-Unsubscribe-Post: List-Unsubscribe=One-Click",
            R"({"unsubscribe":{"type":"post","url":"https://b.nl/af"},"looksLikeNewsletter":true})", "x", ""},
        {"unsubscribe by link", "<p>x</p>", "List-Unsubscribe: <https://b.nl/af>", R"({"unsubscribe":{"type":"get","url":"https://b.nl/af"}})", "x", ""},
        {"unsubscribe by mail", "<p>x</p>", "list-unsubscribe: <mailto:af@b.nl?subject=stop>",
            R"({"unsubscribe":{"type":"mailto","url":"mailto:af@b.nl?subject=stop"}})", "x", ""},
        {"unsubscribe link in the body", R"(<a href="https://b.nl/afmelden">Afmelden</a>)", "",
            R"({"bodyUnsubscribe":"https://b.nl/afmelden","looksLikeNewsletter":true})", "afmelden", ""},
    };
    startAndWaitForReady();
    // Passed with every mail, though only the one that names foto@x may use it; cid:ander@x has no
    // match and must stay as it is.
    const QJsonArray images{QJsonObject{{"cid", "foto@x"}, {"mimeType", "image/png"}, {"base64", "iVBORw0KGgo="}}};
    for (const SanitizeCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome sanitized = run(bridge->shim("sanitizeMail", QJsonArray{c.html, c.headers, images}));
        ASSERT_TRUE(sanitized.value);
        const QJsonObject answer = sanitized.value->toObject();
        const QJsonObject expected = json(c.expected).toObject();
        // Only the keys a case names are compared. A key missing from the answer reads as
        // undefined, which equals none of the expected values, so it fails too.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_EQ(answer.value(it.key()), it.value()) << it.key().toStdString();
        const QString html = answer.value("html").toString();
        EXPECT_TRUE(html.contains(QString::fromUtf8(c.htmlHolds))) << html.toStdString();
        for (const QString &lacking : QString::fromUtf8(c.htmlLacks).split('|', Qt::SkipEmptyParts))
            EXPECT_FALSE(html.contains(lacking)) << html.toStdString();
        // Only the tracking pixel case has p.gif in its input; for the others this holds without
        // effort.
        EXPECT_FALSE(answer.value("htmlWithoutTrackers").toString().contains("p.gif"));
    }
}

TEST_F(TutaBridgeTest, CallsInFlightFinishOutOfOrderAndMessagesKeepPageOrder)
{
    startAndWaitForReady();
    // Holds back the first of the two calls for 300 ms. The second must overtake it, which shows
    // that answers are matched to their own call and not to the order of sending.
    evaluate(QStringLiteral("nuvoTest.delay('sanitizeMail', 300)"));
    auto slow = outcome(bridge->shim("sanitizeMail", QJsonArray{"<p>traag</p>", "", QJsonArray{}}));
    // A QCoro task runs as soon as it is made, so both calls are under way before the first
    // runTask.
    auto fast = outcome(bridge->shim("sanitizeMail", QJsonArray{"<p>snel</p>", "", QJsonArray{}}));
    const Outcome fastOutcome = runTask(std::move(fast));
    EXPECT_FALSE(slow.isReady());
    ASSERT_TRUE(fastOutcome.value);
    EXPECT_TRUE(fastOutcome.value->toObject().value("html").toString().contains("snel"));
    const Outcome slowOutcome = runTask(std::move(slow));
    ASSERT_TRUE(slowOutcome.value);
    EXPECT_TRUE(slowOutcome.value->toObject().value("html").toString().contains("traag"));

    // The count below starts from zero: 50 logs and one failed message make 51. The plain text
    // between them is no valid message and must add nothing.
    events.clear();
    evaluate(QStringLiteral("for (let i = 0; i < 50; i++) nuvoTest.post({kind: 'log', level: 'error', text: String(i)});"
                            "nuvoTest.post('plain text'); nuvoTest.post({kind: 'failed', message: 'stuk'})"));
    ASSERT_TRUE(waitUntil([&] { return events.size() == 51; }));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(events.at(i), Event::log(QStringLiteral("error"), QString::number(i)));
    EXPECT_EQ(events.last(), Event::failed(QStringLiteral("stuk")));
}

// SetUp only builds the bridge, and this test must not start it. The error has to come from the
// bridge itself, as no page could answer.
TEST_F(TutaBridgeTest, CallsFailAtOnceWhenTheScriptCannotStart)
{
    // Nothing is loaded yet: the page has no bridge script to run the call.
    EXPECT_EQ(run(bridge->call("loginFacade", "createSession", QJsonArray{})).error,
        QStringLiteral("loginFacade.createSession: script not started"));
}

TEST_F(TutaBridgeTest, ANewDocumentOrAKilledRenderProcessFailsPendingCallsAndRestarts)
{
    startAndWaitForReady();
    // At 60 seconds the search cannot answer in time by itself, so the error below can only come
    // from the restart.
    evaluate(QStringLiteral("nuvoTest.delay('search', 60000)"));
    auto cutByReload = outcome(bridge->shim("search", QJsonArray{"x", 10}));
    // The short delay lets evaluate() receive its own answer before the document goes; an
    // immediate reload could take that answer with it.
    evaluate(QStringLiteral("setTimeout(() => location.reload(), 50)"));
    EXPECT_EQ(runTask(std::move(cutByReload)).error, QStringLiteral("search: ConnectionError: web view restarted"));
    // Events are not cleared in this test, so the count goes from 1 to 2 with the reload and to 3
    // with the kill.
    ASSERT_TRUE(waitUntil([&] { return readyCount() == 2; }, std::chrono::seconds(30)));

    evaluate(QStringLiteral("nuvoTest.delay('restInterface.load', 60000)"));
    auto cutByKill = outcome(bridge->call("restInterface", "load", QJsonArray{}));
    const qint64 pid = bridge->webView()->renderProcessPid();
    // A pid of 0 would make kill() signal the test's own process group.
    ASSERT_GT(pid, 0);
    // SIGKILL cannot be caught, so the render process gets no chance to finish the call or report
    // its end.
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    EXPECT_EQ(runTask(std::move(cutByKill)).error, QStringLiteral("restInterface.load: ConnectionError: web view restarted"));
    ASSERT_TRUE(waitUntil([&] { return readyCount() == 3; }, std::chrono::seconds(30)));
    // The new process has to be as usable as the first: its page counts as shown, and a new call
    // succeeds.
    EXPECT_EQ(evaluate(QStringLiteral("document.visibilityState")).toString(), QStringLiteral("visible"));
    EXPECT_EQ(run(bridge->shim("sanitizeMail", QJsonArray{"<b>weer</b>", "", QJsonArray{}})).error, std::nullopt);
}

TEST_F(TutaBridgeTest, StaysOnTheWebFolder)
{
    startAndWaitForReady();
    const QUrl start = bridge->webView()->url();
    EXPECT_EQ(start, QUrl(QStringLiteral("nuvo://app/index.html")));
    // Keeps the call running for 500 ms while both navigations are tried. Had either replaced the
    // document, the call would end with the restart error.
    evaluate(QStringLiteral("nuvoTest.delay('sanitizeMail', 500)"));
    auto inFlight = outcome(bridge->shim("sanitizeMail", QJsonArray{"<i>x</i>", "", QJsonArray{}}));
    evaluate(QStringLiteral("location.href = 'https://example.org/'"));
    evaluate(QStringLiteral("window.open('https://example.org/')"));
    // The refused navigations leave the document, and the call it runs, alone.
    EXPECT_EQ(runTask(std::move(inFlight)).error, std::nullopt);
    EXPECT_EQ(bridge->webView()->url(), start);
    // A second ready event would mean that the document was loaded again, even at an unchanged
    // address.
    EXPECT_EQ(readyCount(), 1);
}

TEST_F(TutaBridgeTest, IgnoresMessagesFromOtherDocuments)
{
    // Before the start page, the page holds "about:blank", whose scripts can reach the channel.
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    ASSERT_TRUE(channelScript.open(QIODevice::ReadOnly));
    // Opens a channel by hand and posts a well-formed ready message, so only its origin can be the
    // reason to ignore it. The hello call follows on the same channel, and its reply sets
    // window.sent, which shows that the earlier message has been delivered as well.
    evaluate(QString::fromUtf8(channelScript.readAll()) + QStringLiteral(R"(
        window.sent = false;
        new QWebChannel(qt.webChannelTransport, channel => {
            channel.objects.nuvo.postMessage(JSON.stringify({kind: "ready", version: "vreemd"}));
            channel.objects.nuvo.hello("vreemd", () => { window.sent = true; });
        });)"));
    // The wait for a condition that stays false simply runs the event loop for 10 ms. With 200
    // rounds this gives the channel at least two seconds to set itself up.
    for (int attempt = 0; attempt < 200 && !evaluate(QStringLiteral("window.sent")).toBool(); ++attempt)
        waitUntil([] { return false; }, std::chrono::milliseconds(10));
    ASSERT_TRUE(evaluate(QStringLiteral("window.sent")).toBool());
    // Handles what is still queued, so that the empty list is not merely a matter of looking too
    // early.
    drainEvents();
    EXPECT_TRUE(events.isEmpty());

    startAndWaitForReady();
    EXPECT_EQ(readyCount(), 1);
    // The version tells the start page's own message from the foreign one, which said "vreemd".
    EXPECT_EQ(events.last(), Event::ready(QStringLiteral("0.1.0-stand-in")));
}

TEST_F(TutaBridgeTest, TheMailboxSurvivesANewBridgeOverTheSameProfile)
{
    startAndWaitForReady();
    const Outcome login = run(bridge->call("loginFacade", "createSession",
        QJsonArray{"demo@demo.mavrel.nl", demoPassword, "Mavrel (Mac)", 2, QJsonValue::Null}));
    ASSERT_TRUE(login.value);
    const QJsonValue credentials = login.value->toObject().value("credentials");
    ASSERT_EQ(run(bridge->shim("createFolder", QJsonArray{"Later", "demo-mailgroup"})).error, std::nullopt);

    // The first bridge is gone before the second opens, so the two never hold the profile at the
    // same time.
    bridge.reset();
    open();
    startAndWaitForReady();
    // Signs in with the credentials of the first login and no password, so the session itself must
    // have been kept too.
    const Outcome resumed = run(bridge->call("loginFacade", "resumeSession", QJsonArray{credentials, QJsonValue::Null, QJsonValue::Null}));
    ASSERT_TRUE(resumed.value) << resumed.error.value_or(QString()).toStdString();
    EXPECT_EQ(resumed.value->toObject().value("state"), QJsonValue(0));
    const Outcome folders = run(bridge->call("restInterface", "loadRange",
        QJsonArray{json(R"({"app":"tutanota","typeId":429})"), "demo-mailsets", "------------", 1000, false, QJsonObject{}}));
    ASSERT_TRUE(folders.value);
    QStringList names;
    for (const QJsonValue &folder : folders.value->toArray())
        names.append(folder.toObject().value("name").toString());
    // The folder was created through the first bridge, so finding it here shows that the change
    // outlived that bridge.
    EXPECT_TRUE(names.contains("Later")) << names.join(", ").toStdString();
}

// The stand-in's mailbox as TutaMail walks it: the chain to the folders, a list, details with
// images pending, a read mark with its live updates, sending with undo, a new folder and search.
TEST_F(TutaBridgeTest, TheStandInServesTheMailbox)
{
    startAndWaitForReady();
    const auto typeRef = [](int typeId) { return QJsonObject{{"app", "tutanota"}, {"typeId", typeId}}; };
    // For calls that should succeed. An error is recorded as a test failure and a null value
    // returned, so the chained lookups after it give empty values instead of crashing.
    const auto value = [&](QCoro::Task<std::optional<QJsonValue>> call) {
        const Outcome result = run(std::move(call));
        EXPECT_EQ(result.error, std::nullopt);
        return result.value.value_or(QJsonValue());
    };
    // Has to come before the login below, since it checks that loading is refused without a
    // session.
    EXPECT_EQ(run(bridge->call("restInterface", "load", QJsonArray{typeRef(693), QJsonArray{QJsonValue::Null, "x"}, QJsonObject{}})).error,
        QStringLiteral("restInterface.load: NotAuthenticatedError: not signed in"));

    const QJsonObject login = value(bridge->call("loginFacade", "createSession",
        QJsonArray{"ik@demo.mavrel.nl", demoPassword, "Mavrel (Mac)", 2, QJsonValue::Null})).toObject();
    const QJsonArray memberships = login.value("user").toObject().value("memberships").toArray();
    ASSERT_EQ(memberships.size(), 2);
    EXPECT_EQ(memberships.at(1), json(R"({"groupType":"5","group":"demo-mailgroup"})"));
    EXPECT_TRUE(login.value("credentials").toObject().value("accessToken").isString());

    // Each answer gives the id for the next request: the group leads to the mailbox, the mailbox
    // to the list of mail sets, and that list to the folders.
    const QString mailbox = value(bridge->call("restInterface", "load",
        QJsonArray{typeRef(693), QJsonArray{QJsonValue::Null, "demo-mailgroup"}, QJsonObject{}})).toObject().value("mailbox").toString();
    const QString setsList = value(bridge->call("restInterface", "load", QJsonArray{typeRef(125), QJsonArray{QJsonValue::Null, mailbox}, QJsonObject{}}))
                                 .toObject().value("mailSets").toObject().value("mailSets").toString();
    const QJsonArray folders = value(bridge->call("restInterface", "loadRange",
        QJsonArray{typeRef(429), setsList, "------------", 1000, false, QJsonObject{}})).toArray();
    QJsonObject inbox;
    QStringList types;
    for (const QJsonValue &folder : folders) {
        types.append(folder.toObject().value("folderType").toString());
        if (folder.toObject().value("folderType") == QJsonValue("1"))
            inbox = folder.toObject();
    }
    // Checks only that each type occurs; the order and further folders are left free.
    for (const char *type : {"1", "2", "3", "4", "5", "6", "10", "0"})
        EXPECT_TRUE(types.contains(type)) << type;

    // Reads backwards from a start id of 340 underscores, so the highest ids come first. The
    // comparison of the first two entries below depends on that direction.
    const QJsonArray entries = value(bridge->call("restInterface", "loadRange",
        QJsonArray{typeRef(1450), inbox.value("entries"), QString(340, '_'), 50, true, QJsonObject{}})).toArray();
    ASSERT_EQ(entries.size(), 50);
    EXPECT_GT(entries.at(0).toObject().value("_id").toArray().at(1).toString(), entries.at(1).toObject().value("_id").toArray().at(1).toString());
    // One loadMultiple request covers a single mail list, so the ids are grouped by list first.
    // The mails therefore end up ordered by list, not as in the inbox.
    QMap<QString, QJsonArray> byList;
    for (const QJsonValue &entry : entries) {
        const QJsonArray mailId = entry.toObject().value("mail").toArray();
        byList[mailId.at(0).toString()].append(mailId.at(1));
    }
    EXPECT_EQ(byList.size(), 2); // the inbox spans two mail lists
    QJsonArray mails;
    for (auto it = byList.cbegin(); it != byList.cend(); ++it) {
        for (const QJsonValue &mail : value(bridge->call("restInterface", "loadMultiple", QJsonArray{typeRef(97), it.key(), *it, QJsonValue::Null, QJsonObject{}})).toArray())
            mails.append(mail);
    }
    ASSERT_EQ(mails.size(), 50);
    EXPECT_TRUE(mails.at(0).toObject().value("receivedDate").toObject().value("$date").isDouble());

    // The mail with inline images answers with its images pending until they are asked for.
    QJsonValue pictures;
    // Finds the mail by its subject among the 50 loaded. std::as_const keeps the loop from
    // detaching the Qt container.
    for (const QJsonValue &mail : std::as_const(mails)) {
        if (mail.toObject().value("subject").toString() == QStringLiteral("Foto's van het weekend"))
            pictures = mail.toObject().value("_id");
    }
    const QJsonObject pending = value(bridge->shim("mailDetails", QJsonArray{pictures, false})).toObject();
    EXPECT_EQ(pending.value("imagesPending"), QJsonValue(true));
    EXPECT_TRUE(pending.value("sentDate").toObject().value("$date").isDouble());
    EXPECT_EQ(pending.value("attachments").toArray().size(), 1);
    const QJsonObject images = value(bridge->shim("mailImages", QJsonArray{pictures})).toObject();
    EXPECT_TRUE(images.value("html").toString().contains("data:image/png;base64,"));
    // The attachment's id comes from the pending answer, so it must already be usable before the
    // images have been fetched.
    const QJsonValue file = pending.value("attachments").toArray().at(0).toObject().value("id");
    EXPECT_TRUE(value(bridge->shim("downloadAttachment", QJsonArray{file})).toObject().value("$bytes").isString());

    // Cleared so that indexes 0 and 1 below belong to markRead: first the entity update for the
    // mail, then the counters.
    events.clear();
    EXPECT_EQ(run(bridge->shim("markRead", QJsonArray{QJsonArray{pictures}, true})).error, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return events.size() >= 2; }));
    EXPECT_EQ(events.at(0).method, "onEntityUpdatesReceived");
    // The arguments are a list whose first element is the list of updates, hence the two at(0)
    // steps.
    EXPECT_EQ(events.at(0).args.toArray().at(0).toArray().at(0).toObject().value("typeRef"), QJsonValue(typeRef(97)));
    EXPECT_EQ(events.at(1).method, "onCountersUpdateReceived");

    const QJsonObject sent = value(bridge->shim("sendMail", QJsonArray{QJsonObject{{"kind", "new"}, {"sender", "ik@demo.mavrel.nl"},
        {"senderName", ""}, {"to", QJsonArray{QJsonObject{{"name", ""}, {"address", "sanne@voorbeeld.nl"}}}}, {"cc", QJsonArray{}},
        {"bcc", QJsonArray{}}, {"subject", "Hoi"}, {"bodyHtml", "<p>Hoi</p>"},
        {"files", QJsonArray{QJsonObject{{"name", "a.txt"}, {"mimeType", "text/plain"}, {"data", QJsonObject{{"$bytes", "aGFsbG8="}}}}}},
        {"forwardAttachments", QJsonArray{}}}})).toObject();
    // Both ids are pairs, and undoSend needs the two of them exactly as they were returned.
    EXPECT_EQ(sent.value("draftId").toArray().size(), 2);
    EXPECT_EQ(sent.value("sendJob").toArray().size(), 2);
    EXPECT_EQ(run(bridge->shim("undoSend", QJsonArray{sent.value("draftId"), sent.value("sendJob")})).error, std::nullopt);

    EXPECT_EQ(run(bridge->shim("createFolder", QJsonArray{"Later", "demo-mailgroup"})).error, std::nullopt);
    const QJsonArray after = value(bridge->call("restInterface", "loadRange",
        QJsonArray{typeRef(429), setsList, "------------", 1000, false, QJsonObject{}})).toArray();
    EXPECT_EQ(after.size(), folders.size() + 1);

    const QJsonObject found = value(bridge->shim("search", QJsonArray{"jaaroverzicht", 10})).toObject();
    EXPECT_TRUE(found.value("mails").toArray().isEmpty()); // older than the index reaches
    EXPECT_EQ(run(bridge->shim("extendIndex", QJsonArray{0.0})).error, std::nullopt);
    // The same query now finds 4 mails, below the limit of 10, so the limit does not decide the
    // number.
    EXPECT_EQ(value(bridge->shim("search", QJsonArray{"jaaroverzicht", 10})).toObject().value("mails").toArray().size(), 4);

    // The second-factor address waits for its confirmation.
    events.clear();
    auto secondFactor = outcome(bridge->call("loginFacade", "createSession",
        QJsonArray{"tweestaps@demo.mavrel.nl", demoPassword, "Mavrel (Mac)", 2, QJsonValue::Null}));
    // Tests for an empty list first, as last() needs an element. The challenge arrives as an event
    // while the login call itself stays open, until the page confirms it.
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty() && events.last().method == "onSecondFactorChallenge"; }));
    EXPECT_FALSE(secondFactor.isReady());
    evaluate(QStringLiteral("nuvoTest.confirmSecondFactor()"));
    EXPECT_EQ(runTask(std::move(secondFactor)).error, std::nullopt);
}

} // namespace
