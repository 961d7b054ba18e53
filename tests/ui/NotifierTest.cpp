#include "NotificationDaemon.h"
#include "WindowHarness.h"
#include "platform/FreedesktopNotifier.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"

#include <QDBusConnection>
#include <QTest>
#include <gtest/gtest.h>

// New-mail announcements against a notification daemon on the test's own bus.

namespace {

using namespace std::chrono_literals;

MailSummary mail(const QString &element, const QString &subject, const QString &name = QStringLiteral("Sanne de Vries"))
{
    MailSummary m;
    m.id = {QStringLiteral("list"), element};
    m.subject = subject;
    m.senderName = name;
    m.senderAddress = QStringLiteral("sanne@voorbeeld.nl");
    m.unread = true;
    return m;
}

// Notify's arguments: app name, replaces id, icon, summary, body, actions, hints, timeout.
struct Posted {
    explicit Posted(const QVariantList &a)
        : replaces(a.at(1).toUInt()), summary(a.at(3).toString()), body(a.at(4).toString()), actions(a.at(5).toStringList()),
          hints(a.at(6).toMap())
    {
    }
    uint replaces;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
};

class NotifierTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(daemon.isRunning()) << "python3-dbusmock did not start"; }

    Posted last() const { return Posted(daemon.calls(QStringLiteral("Notify")).last()); }

    NotificationDaemon daemon;
    ManualClock clock;
    FreedesktopNotifier notifier{QDBusConnection::sessionBus(), clock};
};

TEST_F(NotifierTest, AnnouncesTheSenderAndSubjectWithTheDefaultActionAndHints)
{
    notifier.post(mail(QStringLiteral("a"), QStringLiteral("Agenda voor morgen")));
    ASSERT_TRUE(daemon.waitForCalls(QStringLiteral("Notify"), 1));
    const Posted posted = last();
    EXPECT_EQ(posted.replaces, 0u);
    EXPECT_EQ(posted.summary, QStringLiteral("Sanne de Vries"));
    EXPECT_EQ(posted.body, QStringLiteral("Agenda voor morgen"));
    EXPECT_EQ(posted.actions.value(0), QStringLiteral("default"));
    EXPECT_EQ(posted.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("nl.quorvale.mavrel"));
    EXPECT_EQ(posted.hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("message-new-email"));
    EXPECT_FALSE(posted.hints.contains(QStringLiteral("suppress-sound"))) << "in the background it sounds";
}

TEST_F(NotifierTest, AnEmptyNameOrSubjectFallsBack)
{
    notifier.post(mail(QStringLiteral("a"), QString(), QString()));
    ASSERT_TRUE(daemon.waitForCalls(QStringLiteral("Notify"), 1));
    EXPECT_EQ(last().summary, QStringLiteral("sanne@voorbeeld.nl"));
    EXPECT_EQ(last().body, QStringLiteral("(geen onderwerp)"));
}

TEST_F(NotifierTest, ABodyReadAsMarkupHasItsTagsEscaped)
{
    notifier.post(mail(QStringLiteral("a"), QStringLiteral("<b>Korting</b> & <a href=\"x\">meer</a>")));
    ASSERT_TRUE(daemon.waitForCalls(QStringLiteral("Notify"), 1));
    EXPECT_EQ(last().body, QStringLiteral("&lt;b&gt;Korting&lt;/b&gt; &amp; &lt;a href=\"x\"&gt;meer&lt;/a&gt;"));
}

TEST(NotifierPlainTest, ABodyReadAsPlainTextStaysVerbatim)
{
    NotificationDaemon daemon(QStringList{QStringLiteral("body"), QStringLiteral("actions")});
    ASSERT_TRUE(daemon.isRunning());
    ManualClock clock;
    FreedesktopNotifier notifier(QDBusConnection::sessionBus(), clock);
    notifier.post(mail(QStringLiteral("a"), QStringLiteral("<b>Korting</b>")));
    ASSERT_TRUE(daemon.waitForCalls(QStringLiteral("Notify"), 1));
    EXPECT_EQ(daemon.calls(QStringLiteral("Notify")).last().at(4).toString(), QStringLiteral("<b>Korting</b>"));
}

TEST_F(NotifierTest, AMailIsAnnouncedAgainOnlyAfterSixtySecondsReplacingTheShownOne)
{
    const MailSummary m = mail(QStringLiteral("a"), QStringLiteral("Eén"));
    notifier.post(m);
    notifier.post(mail(QStringLiteral("b"), QStringLiteral("Twee")));
    ASSERT_TRUE(daemon.waitForCalls(QStringLiteral("Notify"), 2));

    clock.advance(59900ms);
    notifier.post(m);
    drainEvents();
    waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(daemon.calls(QStringLiteral("Notify")).size(), 2);

    clock.advance(100ms);
    notifier.post(m);
    ASSERT_TRUE(daemon.waitForCalls(QStringLiteral("Notify"), 3));
    EXPECT_EQ(last().replaces, 1u) << "the re-post replaces the announcement still shown";
    EXPECT_EQ(last().body, QStringLiteral("Eén"));
}

TEST_F(NotifierTest, AClickOnOurAnnouncementRaisesAndOpensItsMail)
{
    int raised = 0;
    QList<Id> opened;
    notifier.onRaise = [&] { ++raised; };
    notifier.onOpen = [&](const Id &id) { opened.append(id); };
    const MailSummary m = mail(QStringLiteral("a"), QStringLiteral("Eén"));
    notifier.post(m);
    ASSERT_TRUE(daemon.waitForCalls(QStringLiteral("Notify"), 1));
    drainEvents();

    daemon.invokeAction(999, QStringLiteral("default")); // another application's
    daemon.invokeAction(1, QStringLiteral("other"));
    daemon.invokeAction(1, QStringLiteral("default"));
    ASSERT_TRUE(waitUntil([&] { return raised > 0; }));
    drainEvents();
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(opened, QList<Id>{m.id});
}

TEST_F(NotifierTest, RemovingTheDeliveredOnesClosesEachShownAnnouncement)
{
    notifier.post(mail(QStringLiteral("a"), QStringLiteral("Eén")));
    notifier.post(mail(QStringLiteral("b"), QStringLiteral("Twee")));
    ASSERT_TRUE(daemon.waitForCalls(QStringLiteral("Notify"), 2));
    drainEvents();
    notifier.removeAllDelivered();
    ASSERT_TRUE(daemon.waitForCalls(QStringLiteral("CloseNotification"), 2));
    QList<uint> closed;
    for (const QVariantList &call : daemon.calls(QStringLiteral("CloseNotification")))
        closed.append(call.at(0).toUInt());
    std::sort(closed.begin(), closed.end());
    EXPECT_EQ(closed, (QList<uint>{1, 2}));
}

TEST(NotifierWindowTest, AClickSelectsTheMailInTheInboxAndRaisesTheWindow)
{
    NotificationDaemon daemon;
    ASSERT_TRUE(daemon.isRunning());
    WindowHarness window;
    auto notifier = std::make_shared<FreedesktopNotifier>(QDBusConnection::sessionBus(), window.harness.clock);
    window.harness.environment.notifier = notifier;
    window.start();
    Session &session = window.session();
    Folder inbox;
    inbox.id = {QStringLiteral("sets"), QStringLiteral("inbox")};
    inbox.name = QStringLiteral("Inbox");
    inbox.kind = Folder::Kind::inbox;
    inbox.entries = QStringLiteral("entries-inbox");
    session.setFolders({inbox});
    session.selectFolder(inbox);
    const MailSummary shown = mail(QStringLiteral("a"), QStringLiteral("Eén"));
    session.setMails({mail(QStringLiteral("b"), QStringLiteral("Twee")), shown});
    session.setSelectedMailIDs({});

    window.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.window()));
    notifier->post(shown);
    ASSERT_TRUE(daemon.waitForCalls(QStringLiteral("Notify"), 1));
    EXPECT_TRUE(Posted(daemon.calls(QStringLiteral("Notify")).last()).hints.value(QStringLiteral("suppress-sound")).toBool())
        << "in front it shows silently";
    drainEvents();
    window.window().showMinimized();
    daemon.invokeAction(1, QStringLiteral("default"));
    ASSERT_TRUE(waitUntil([&] { return session.selectedMailIDs() == Session::IdSet{shown.id}; }));
    EXPECT_FALSE(window.window().isMinimized());
}

} // namespace
