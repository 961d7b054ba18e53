#include "SessionHarness.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSettings>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <functional>

// The session model without answers from any server: web-client events, selection rules,
// computed flags, notices, reachability, wake and the newsletter settings. The web client runs,
// but each case waits until it has settled signed out and then drives the session directly.

using namespace std::chrono_literals;

namespace {

using Kind = Session::State::Kind;
using Event = TutaBridge::Event;

const QString sessionCategory = Logging::subsystem() + QStringLiteral(".session");

// A session that has started and settled signed out, without a saved session.
class SessionModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = &harness.start();
        ASSERT_TRUE(harness.waitForWorker());
        ASSERT_TRUE(waitUntil([this] { return session->state() == Kind::loggedOut; }));
    }

    static MailSummary mail(const QString &element, const QString &list = QStringLiteral("L"))
    {
        MailSummary summary;
        summary.id = Id{list, element};
        summary.subject = element;
        summary.senderAddress = QStringLiteral("ann@voorbeeld.nl");
        return summary;
    }

    static Folder folder(const QString &entries, Folder::Kind kind = Folder::Kind::inbox, Id id = {})
    {
        return Folder{id.isEmpty() ? Id{QStringLiteral("sets"), entries} : id, entries, kind, entries, std::nullopt};
    }

    static Folder icloudFolder()
    {
        return Folder{ICloudMail::folderId("ann@icloud.com", "INBOX"), "INBOX", Folder::Kind::inbox, "icloud:ann@icloud.com/INBOX", std::nullopt};
    }

    qsizetype linesWith(const LogCapture &log, const QString &text) const
    {
        const auto lines = log.lines();
        return std::count_if(lines.begin(), lines.end(), [&](const LogCapture::Line &line) { return line.category == sessionCategory && line.text == text; });
    }

    SessionHarness harness;
    Session *session = nullptr;
};

struct EventCase {
    const char *name;
    Kind before;
    Event event;
    Kind after;
    std::optional<QString> logged; // a line of the session logger
    QtMsgType level = QtInfoMsg;
};

TEST_F(SessionModelTest, WebClientEventsChangeStateAndLog)
{
    const EventCase cases[] = {
        {"ready while signed in", Kind::loggedIn, Event::ready("9.9"), Kind::loggedIn, QStringLiteral("worker ready, Tuta 9.9")},
        {"ready while starting resumes", Kind::starting, Event::ready("9.9"), Kind::loggedOut, QStringLiteral("worker ready, Tuta 9.9")},
        {"failed", Kind::loggedIn, Event::failed("kapot \"echt\"\n"), Kind::failed, QStringLiteral("state: failed(\"kapot \\\"echt\\\"\\n\")")},
        {"log info dropped", Kind::loggedIn, Event::log("info", "hallo"), Kind::loggedIn, std::nullopt},
        {"log warn", Kind::loggedIn, Event::log("warn", "pas op"), Kind::loggedIn, QStringLiteral("tuta warn: ") + Logging::privateValue("pas op"), QtWarningMsg},
        {"second factor", Kind::loggedIn, Event::main("loginListener", "onSecondFactorChallenge", QJsonArray()), Kind::waitingForSecondFactor,
            QStringLiteral("state: waitingForSecondFactor")},
        {"other login listener method", Kind::loggedIn, Event::main("loginListener", "onFullLoginSuccess", QJsonArray()), Kind::loggedIn, std::nullopt},
        {"other event controller method", Kind::loggedIn, Event::main("eventController", "onLeaderStatusChanged", QJsonArray()), Kind::loggedIn, std::nullopt},
        {"method of another facade", Kind::loggedIn, Event::main("progressTracker", "onSecondFactorChallenge", QJsonArray()), Kind::loggedIn, std::nullopt},
        {"native", Kind::loggedIn, Event::native("credentialsStored"), Kind::loggedIn, std::nullopt},
    };
    for (const EventCase &eventCase : cases) {
        SCOPED_TRACE(eventCase.name);
        session->setState(eventCase.before);
        LogCapture log;
        session->handle(eventCase.event);
        ASSERT_TRUE(waitUntil([&] { return session->state().kind == eventCase.after; }));
        drainEvents();
        EXPECT_EQ(session->state().kind, eventCase.after);
        const auto sessionLines = [&] {
            QList<LogCapture::Line> lines;
            for (const LogCapture::Line &line : log.lines())
                if (line.category == sessionCategory)
                    lines.append(line);
            return lines;
        }();
        if (eventCase.logged) {
            const auto found = std::find_if(sessionLines.begin(), sessionLines.end(), [&](const LogCapture::Line &line) { return line.text == *eventCase.logged; });
            ASSERT_NE(found, sessionLines.end()) << eventCase.logged->toStdString();
            EXPECT_EQ(found->type, eventCase.level);
        } else {
            EXPECT_TRUE(sessionLines.isEmpty()) << sessionLines.first().text.toStdString();
        }
    }
    EXPECT_TRUE(session->workerReady());
    EXPECT_EQ(harness.callCount(QStringLiteral("loginFacade.resumeSession")), 0);
}

TEST_F(SessionModelTest, SettingTheSameStateLogsAgainWithoutNotifying)
{
    QSignalSpy changes(session, &Session::stateChanged);
    LogCapture log;
    session->setState(Kind::loggedOut);
    EXPECT_EQ(changes.count(), 0);
    session->setState(Session::State::failed("a"));
    session->setState(Session::State::failed("b"));
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(linesWith(log, QStringLiteral("state: loggedOut")), 1);
    EXPECT_EQ(linesWith(log, QStringLiteral("state: failed(\"b\")")), 1);
}

TEST_F(SessionModelTest, ObservedPropertiesNotifyOnRealChangesOrOnEverySet)
{
    QSignalSpy mails(session, &Session::mailsChanged);
    QSignalSpy folder(session, &Session::selectedFolderChanged);
    QSignalSpy details(session, &Session::detailsChanged);
    QSignalSpy snoozes(session, &Session::snoozesChanged);
    const Session::Mails list{mail("a"), mail("b")};
    session->setMails(list);
    session->setMails(list);
    session->selectFolder(std::nullopt);
    session->selectFolder(SessionModelTest::folder("inbox"));
    session->selectFolder(SessionModelTest::folder("inbox"));
    session->setDetails(std::nullopt);
    session->setDetails(std::nullopt);
    session->setSnoozes(session->snoozes());
    EXPECT_EQ(mails.count(), 1);
    EXPECT_EQ(folder.count(), 1);
    EXPECT_EQ(details.count(), 2);
    EXPECT_EQ(snoozes.count(), 1);
}

TEST_F(SessionModelTest, SelectionRememberedPerFolderAndPickedMailCleared)
{
    const Folder inbox = folder("inbox");
    session->selectFolder(inbox);
    session->setMails({mail("a"), mail("b"), mail("c")});

    session->pickedByMavrel = mail("b").id;
    session->setSelectedMailIDs({mail("b").id});
    EXPECT_EQ(session->pickedByMavrel, mail("b").id);
    EXPECT_EQ(session->lastSelected.value(inbox.entries), mail("b").id);

    session->setSelectedMailIDs({mail("a").id, mail("c").id});
    EXPECT_EQ(session->pickedByMavrel, std::nullopt);
    EXPECT_EQ(session->lastSelected.value(inbox.entries), mail("b").id);
    EXPECT_EQ(session->selectedMail(), std::nullopt);

    session->pickedByMavrel = mail("c").id;
    session->setSelectedMailIDs({mail("a").id});
    EXPECT_EQ(session->pickedByMavrel, std::nullopt);
    EXPECT_EQ(session->selectedMail(), mail("a"));

    // Inside search results nothing is remembered, and only the results are looked in.
    session->setSearchResults(Session::Mails{mail("x", "S")});
    session->setSelectedMailIDs({mail("x", "S").id});
    EXPECT_EQ(session->lastSelected.value(inbox.entries), mail("a").id);
    EXPECT_EQ(session->selectedMail(), mail("x", "S"));
    session->setSelectedMailIDs({mail("a").id});
    EXPECT_EQ(session->selectedMail(), std::nullopt);
}

struct WantedCase {
    const char *name;
    Session::Mails mails;
    std::optional<Id> remembered;
    bool searching;
    bool alreadySelected;
    std::optional<Id> chosen;
    bool stillWanted;
};

TEST_F(SessionModelTest, AWantedSelectionPicksTheRememberedOrTheFirstMail)
{
    const Folder inbox = folder("inbox");
    const WantedCase cases[] = {
        {"first mail", {mail("a"), mail("b")}, std::nullopt, false, false, mail("a").id, false},
        {"remembered mail", {mail("a"), mail("b")}, mail("b").id, false, false, mail("b").id, false},
        {"remembered mail gone", {mail("a"), mail("b")}, mail("z").id, false, false, mail("a").id, false},
        {"empty list waits", {}, std::nullopt, false, false, std::nullopt, true},
        {"search results wait", {mail("a")}, std::nullopt, true, false, std::nullopt, true},
        {"a selection exists", {mail("a"), mail("b")}, std::nullopt, false, true, mail("b").id, true},
    };
    for (const WantedCase &wanted : cases) {
        SCOPED_TRACE(wanted.name);
        session->setSearchResults(std::nullopt);
        session->setSelectedMailIDs({});
        session->lastSelected.clear();
        session->selectFolder(inbox);
        session->setMails(wanted.mails);
        if (wanted.remembered)
            session->lastSelected.insert(inbox.entries, *wanted.remembered);
        if (wanted.searching)
            session->setSearchResults(Session::Mails{mail("s")});
        if (wanted.alreadySelected)
            session->setSelectedMailIDs({mail("b").id});
        session->wantsSelection = true;
        session->selectWantedMail();
        EXPECT_EQ(session->wantsSelection, wanted.stillWanted);
        if (wanted.chosen) {
            EXPECT_EQ(session->selectedMailIDs(), Session::IdSet{*wanted.chosen});
        } else {
            EXPECT_TRUE(session->selectedMailIDs().isEmpty());
        }
    }
    // A list that arrives later satisfies the wish that waited.
    session->setSearchResults(std::nullopt);
    session->setSelectedMailIDs({});
    session->setMails({});
    session->wantsSelection = true;
    session->selectWantedMail();
    session->setMails({mail("n")});
    session->selectWantedMail();
    EXPECT_EQ(session->selectedMailIDs(), Session::IdSet{mail("n").id});
}

struct RefreshCase {
    const char *name;
    std::optional<Folder> folder;
    Kind state;
    bool searching;
    bool canRefresh;
};

TEST_F(SessionModelTest, RefreshIsOfferedByFolderKindAndSignInState)
{
    const RefreshCase cases[] = {
        {"no folder", std::nullopt, Kind::loggedIn, false, false},
        {"Tuta folder signed in", folder("inbox"), Kind::loggedIn, false, true},
        {"Tuta folder resuming", folder("inbox"), Kind::resuming, false, false},
        {"Tuta folder signed out", folder("inbox"), Kind::loggedOut, false, false},
        {"iCloud folder resuming", icloudFolder(), Kind::resuming, false, true},
        {"unified inbox resuming", Folder::unifiedInbox(), Kind::resuming, false, true},
        {"search results", folder("inbox"), Kind::loggedIn, true, false},
    };
    for (const RefreshCase &refresh : cases) {
        SCOPED_TRACE(refresh.name);
        session->selectFolder(refresh.folder);
        session->setState(refresh.state);
        session->setSearchResults(refresh.searching ? std::optional<Session::Mails>(Session::Mails{}) : std::nullopt);
        EXPECT_EQ(session->canRefresh(), refresh.canRefresh);
    }
}

TEST_F(SessionModelTest, RefreshRunsOnceAtATime)
{
    session->setState(Kind::loggedIn);
    session->selectFolder(folder("inbox"));
    QSignalSpy refreshing(session, &Session::refreshingChanged);
    runTask(session->refresh());
    EXPECT_EQ(refreshing.count(), 2);
    EXPECT_FALSE(session->refreshing());

    session->setRefreshing(true);
    refreshing.clear();
    runTask(session->refresh());
    EXPECT_TRUE(session->refreshing());
    EXPECT_EQ(refreshing.count(), 0);
}

TEST_F(SessionModelTest, ListStatusFollowsTheSelectedFolder)
{
    const Folder inbox = folder("inbox");
    const Folder other = folder("other", Folder::Kind::custom);
    EXPECT_FALSE(session->listIsStale());
    session->selectFolder(inbox);
    EXPECT_TRUE(session->listIsStale());
    session->setFreshLists({inbox.entries});
    EXPECT_FALSE(session->listIsStale());
    session->selectFolder(other);
    EXPECT_TRUE(session->listIsStale());
    session->setSearchResults(Session::Mails{});
    EXPECT_FALSE(session->listIsStale());

    session->setLoadInFlight(inbox);
    EXPECT_FALSE(session->isLoadingList());
    session->selectFolder(inbox);
    EXPECT_TRUE(session->isLoadingList());
    session->setLoadInFlight(std::nullopt);
    EXPECT_FALSE(session->isLoadingList());
}

TEST_F(SessionModelTest, ANoticeClearsAfterFourSecondsUnlessReplaced)
{
    session->showNotice(QStringLiteral("A"));
    drainEvents();
    harness.clock.advance(2s);
    session->showNotice(QStringLiteral("B"));
    drainEvents();
    const auto second = session->notice();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->text, QStringLiteral("B"));
    EXPECT_FALSE(second->canUndo);
    harness.clock.advance(2s);
    drainEvents();
    EXPECT_EQ(session->notice(), second);
    harness.clock.advance(2s);
    drainEvents();
    EXPECT_EQ(session->notice(), std::nullopt);

    // An undo notice set directly is left alone by the dismissal of an older one.
    session->showNotice(QStringLiteral("C"));
    drainEvents();
    const Session::Notice undo{QUuid::createUuid(), QStringLiteral("Gearchiveerd"), true};
    session->setNotice(undo);
    harness.clock.advance(5s);
    drainEvents();
    EXPECT_EQ(session->notice(), undo);
}

TEST_F(SessionModelTest, ReachabilityReportsAreAppliedInOrder)
{
    LogCapture log;
    session->fetchedAhead.insert(mail("a").id);
    session->setICloudErrors({{QStringLiteral("ann@icloud.com"), QStringLiteral("time-out")}});
    harness.setOnline(false);
    EXPECT_TRUE(session->isOffline());
    EXPECT_TRUE(session->icloudErrors().isEmpty());
    EXPECT_FALSE(session->fetchedAhead.isEmpty());
    harness.setOnline(true);
    EXPECT_FALSE(session->isOffline());
    EXPECT_TRUE(session->fetchedAhead.isEmpty());
    harness.setOnline(false, true);
    harness.setOnline(true);
    EXPECT_FALSE(session->isOffline());
    QStringList reports;
    for (const LogCapture::Line &line : log.lines())
        if (line.text.startsWith(QLatin1String("network: ")))
            reports.append(line.text);
    EXPECT_EQ(reports, (QStringList{"network: gone", "network: back", "network: gone", "network: back"}));
}

struct ClickCase {
    const char *name;
    Id mail;
    std::optional<Folder> shown;
    Session::Mails list;
    bool searching;
    std::optional<Folder> selectedAfter;
    bool selectsAtOnce;
    bool waitsForTheList;
};

TEST_F(SessionModelTest, ANotificationClickSelectsItsMailOrItsInbox)
{
    const Folder inbox = folder("inbox");
    const Folder archive = folder("archive", Folder::Kind::archive);
    const Folder icloudInbox = icloudFolder();
    const Id icloudMail = ICloudMail::mailId("ann@icloud.com", "INBOX", 7);
    const ClickCase cases[] = {
        {"in the shown list of another folder", mail("a").id, archive, {mail("a")}, false, archive, true, false},
        {"shown in the unified inbox", mail("a").id, Folder::unifiedInbox(), {mail("a")}, false, Folder::unifiedInbox(), true, false},
        {"inbox not shown", mail("a").id, archive, {mail("b")}, false, inbox, false, true},
        {"inbox already shown", mail("a").id, inbox, {mail("b")}, false, inbox, false, true},
        {"while search results show", mail("a").id, inbox, {mail("a")}, true, inbox, false, true},
        {"iCloud account with folders", icloudMail, archive, {}, false, icloudInbox, false, true},
        {"iCloud account without folders", ICloudMail::mailId("bob@icloud.com", "INBOX", 7), archive, {}, false, archive, false, false},
    };
    session->setFolders({inbox, archive});
    session->setICloudFolders({{QStringLiteral("ann@icloud.com"), {icloudInbox}}});
    for (const ClickCase &click : cases) {
        SCOPED_TRACE(click.name);
        session->setSearchResults(std::nullopt);
        session->setSelectedMailIDs({});
        session->setPendingSelection(std::nullopt);
        session->selectFolder(click.shown);
        session->setMails(click.list);
        if (click.searching)
            session->setSearchResults(Session::Mails{});
        harness.notifier->click(click.mail);
        EXPECT_EQ(session->selectedFolder(), click.selectedAfter);
        EXPECT_EQ(session->selectedMailIDs().contains(click.mail), click.selectsAtOnce);
        EXPECT_EQ(session->pendingSelection() == click.mail, click.waitsForTheList);
    }
}

TEST(SessionSettingsTest, NewsletterSettingsReadTheirStoredForms)
{
    struct Stored {
        const char *name;
        std::function<void(QSettings &)> write;
        bool autoFile;
    };
    const Stored cases[] = {
        {"absent", [](QSettings &) {}, true},
        {"written as false", [](QSettings &settings) { settings.setValue("feedAutoFile", false); }, false},
        {"written as true", [](QSettings &settings) { settings.setValue("feedAutoFile", true); }, true},
        {"the text no", [](QSettings &settings) { settings.setValue("feedAutoFile", "no"); }, true},
        {"a number", [](QSettings &settings) { settings.setValue("feedAutoFile", 0); }, true},
    };
    for (const Stored &stored : cases) {
        SCOPED_TRACE(stored.name);
        SessionHarness harness;
        {
            QSettings settings(harness.environment.settingsFile, QSettings::IniFormat);
            stored.write(settings);
            settings.setValue("feedKeepInInbox", QStringList{"b@x.nl", "a@x.nl"});
        }
        Session &session = harness.start();
        EXPECT_EQ(session.feed().autoFile, stored.autoFile);
        EXPECT_EQ(session.feed().keepInInbox, (QSet<QString>{"a@x.nl", "b@x.nl"}));
        EXPECT_TRUE(session.feed().alwaysFeed.isEmpty());
    }

    // Every set writes the settings, also an unchanged one, and a restart reads them back.
    SessionHarness harness;
    Session &session = harness.start();
    Feed feed = session.feed();
    feed.autoFile = false;
    feed.alwaysFeed = {"z@x.nl", "m@x.nl"};
    session.setFeed(feed);
    QSettings settings(harness.environment.settingsFile, QSettings::IniFormat);
    EXPECT_EQ(settings.value("feedAlways").toStringList(), (QStringList{"m@x.nl", "z@x.nl"}));
    settings.setValue("feedAutoFile", true);
    settings.sync();
    session.setFeed(feed);
    settings.sync();
    EXPECT_EQ(settings.value("feedAutoFile").toString(), QStringLiteral("false"));
    harness.stop();
    EXPECT_EQ(harness.start().feed(), feed);
}

// The manual clock, counting the wakes it was told about.
class WakeCountingClock final : public Clock {
public:
    explicit WakeCountingClock(ManualClock &clock) : m_clock(clock) {}
    Duration now() const override { return m_clock.now(); }
    std::unique_ptr<Alarm> schedule(Duration delay, std::function<void()> fire) override { return m_clock.schedule(delay, std::move(fire)); }
    void fireOverdue() override { ++wakes; }
    int wakes = 0;

private:
    ManualClock &m_clock;
};

TEST(SessionWakeTest, LogindsWakeReportReachesTheSession)
{
    SessionHarness harness;
    WakeCountingClock clock(harness.clock);
    harness.environment.clock = &clock;
    harness.environment.wakeBus = QDBusConnection::sessionBus();
    harness.start();
    const auto report = [](bool sleeping) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        QDBusConnection::sessionBus().send(signal);
    };
    report(true);
    report(false);
    ASSERT_TRUE(waitUntil([&] { return clock.wakes == 1; }));
    drainEvents();
    EXPECT_EQ(clock.wakes, 1);
}

struct MessageCase {
    const char *description;
    const char *shown;
};

TEST(SessionMessageTest, TutaErrorClassesBecomeDutchSentences)
{
    const MessageCase cases[] = {
        {"loginFacade.createSession: NotAuthenticatedError: invalid credentials", "E-mailadres of wachtwoord klopt niet."},
        {"BadRequestError: invalid mail address", "E-mailadres of wachtwoord klopt niet."},
        {"ConnectionError: no connection", "Geen verbinding met Tuta."},
        {"ConnectionError after NotAuthenticatedError", "E-mailadres of wachtwoord klopt niet."},
        {"connectionerror", "connectionerror"},
        {"Mail kon niet gelezen worden", "Mail kon niet gelezen worden"},
    };
    for (const MessageCase &messageCase : cases) {
        SCOPED_TRACE(messageCase.description);
        EXPECT_EQ(Session::message(QString::fromUtf8(messageCase.description)), QString::fromUtf8(messageCase.shown));
        EXPECT_EQ(Session::message(TutaMail::LoginError(QString::fromUtf8(messageCase.description))), QString::fromUtf8(messageCase.shown));
    }
}

} // namespace
