/*
 * Starts a session with one account from the keychain and follows what it does when mail reaches
 * the server by another way. A push leads to a debounce of 500 ms and then to a refresh, which
 * updates the highest seen UID and the unread count, files newsletters and announces new mail. The
 * tests move the harness clock by hand for the debounce, while waitUntil gives the server real
 * time to answer. Results are read from the notifier, the captured log, the session's own maps and
 * doveadm.
 */
#include "DovecotMailbox.h"
#include "SessionHarness.h"
#include "model/BodyStore.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

// Keeping the session's iCloud accounts current by push and refresh, against the run's Dovecot.
// dovecot users: refreshpush refreshnewsletter refreshdebounce refreshreload refreshlateremoval
// dovecot users: refreshreconnect refreshquit

namespace {

using namespace std::chrono_literals;

class ICloudRefreshTest : public ::testing::Test {
protected:
    // The server has to be in the environment before startWith starts the harness.
    void SetUp() override { harness.environment.icloudServer = sessionDovecot(); }

    // For "refreshpush" this gives "pw-refreshpush". The keychain entry and the mails saved
    // straight to the mailbox both use it, so they have to agree.
    static QString password(const QString &user) { return QStringLiteral("pw-") + user; }

    // The session started with the keychain's one account, once its first refresh is done.
    Session &startWith(const QString &user)
    {
        // Saved before the start, because the session takes its accounts from the keychain.
        EXPECT_TRUE(harness.keychain().saveICloud(user, password(user)));
        Session &session = harness.start();
        // The entry for the user marks the end of the first refresh. It appears without any mail
        // too: the debounce case saves none and still gets past this wait.
        EXPECT_TRUE(waitUntil([&] { return session.icloudSeenUID.contains(user); }, 20s));
        return session;
    }

    // Counts from the start of the log, so a caller that runs several rounds has to compare with
    // an earlier count.
    qsizetype lines(const QString &category, const QString &begin) const
    {
        const auto all = log.lines();
        return std::count_if(all.begin(), all.end(), [&](const LogCapture::Line &line) {
            return line.category == Logging::subsystem() + u'.' + category && line.text.startsWith(begin);
        });
    }

    // The IMAP sessions the server holds for the user.
    static int connections(const QString &user)
    {
        for (const QString &line : DovecotMailbox::doveadm({QStringLiteral("who"), user})) {
            // A line of `doveadm who` begins with the user and the number of sessions, so
            // "refreshpush 2 imap" gives 2. The exact match on the first field also passes over
            // the header line.
            const QStringList fields = line.simplified().split(u' ');
            if (fields.size() > 1 && fields.first() == user)
                return fields[1].toInt();
        }
        // A user without any session has no line, so absence counts as zero.
        return 0;
    }

    // Relies on the inbox being the first folder of the account's list. The list must not be
    // empty, since QList::first needs an element.
    static Folder inboxOf(const Session &session, const QString &user) { return session.icloudFolders().value(user).first(); }

    // Declared before the harness, so it is capturing when the session is built and is destroyed
    // after it.
    LogCapture log;
    SessionHarness harness;
};

TEST_F(ICloudRefreshTest, AMailSavedElsewhereIsAnnouncedOnceAfterItsPushAndFetchedAhead)
{
    const QString user = QStringLiteral("refreshpush");
    // These two are saved before the start and take UIDs 1 and 2, which is where the seen UID of 2
    // below comes from.
    DovecotMailbox::save(user, password(user), DovecotMailbox::message(user, QStringLiteral("Al gelezen?")));
    DovecotMailbox::save(user, password(user), DovecotMailbox::message(user, QStringLiteral("Nog een")));
    Session &session = startWith(user);
    ASSERT_TRUE(harness.waitForWorker());
    // The first refresh of the run only learns where the inbox stands.
    EXPECT_TRUE(harness.notifier->posted.isEmpty());
    EXPECT_EQ(session.icloudSeenUID.value(user), 2u);
    EXPECT_EQ(session.icloudInboxUnread(), 2);

    // The account's own connection and its watcher's.
    ASSERT_TRUE(waitUntil([&] { return connections(user) == 2; }, 20s));
    // Saved once the watcher's connection is up, so that it can arrive as a push. It is the third
    // mail, hence UID 3 in the expected id.
    DovecotMailbox::save(user, password(user), DovecotMailbox::message(user, QStringLiteral("Nieuw")));
    // The task in this map shows that the push has arrived and its debounce is under way.
    ASSERT_TRUE(waitUntil([&] { return session.icloudChangeTasks.contains(user); }, 20s));
    drainEvents(); // the debounce begins its wait
    // Must follow the drain: a wait that begins after the clock has moved would count its 500 ms
    // from the later time and not end here.
    harness.clock.advance(500ms);
    ASSERT_TRUE(waitUntil([&] { return !harness.notifier->posted.isEmpty(); }, 20s));
    ASSERT_EQ(harness.notifier->posted.size(), 1);
    const MailSummary announced = harness.notifier->posted.first();
    EXPECT_EQ(announced.subject, QStringLiteral("Nieuw"));
    EXPECT_EQ(announced.id, ICloudMail::mailId(user, QStringLiteral("INBOX"), 3));
    // Counted by the same refresh, although the inbox stayed selected on the account's connection.
    EXPECT_EQ(session.icloudInboxUnread(), 3);
    EXPECT_EQ(lines(QStringLiteral("icloud"), QStringLiteral("icloud: change pushed")), 1);
    // The body is fetched apart from the announcement, so it is waited for instead of being
    // checked at once.
    EXPECT_TRUE(waitUntil([&] { return runTask(session.bodies->has(announced.id)); }, 20s));
    EXPECT_EQ(session.icloudSeenUID.value(user), 3u);

    // Refreshed again, it is not announced again.
    runTask(session.refreshICloud(session.icloudAccounts().first(), false));
    EXPECT_EQ(harness.notifier->posted.size(), 1);
}

TEST_F(ICloudRefreshTest, ANewsletterIsFiledIntoANewFolderAndLeavesTheShownInbox)
{
    const QString user = QStringLiteral("refreshnewsletter");
    DovecotMailbox::save(user, password(user), DovecotMailbox::message(user, QStringLiteral("Gewoon")));
    Session &session = startWith(user);
    // The folder must be absent at first, or the case would not show that filing creates it.
    ASSERT_FALSE(DovecotMailbox::mailboxes(user).contains(QStringLiteral("Nieuwsbrieven")));
    session.selectFolder(inboxOf(session, user));
    // Saved as a newsletter, this one gets UID 2. The ordinary mail keeps UID 1 and is the one
    // that must remain in the inbox.
    DovecotMailbox::save(user, password(user), DovecotMailbox::message(user, QStringLiteral("Weekbrief"), true));
    // Shown without a list load, whose own filing would move the newsletter first.
    session.setMails(runTask(session.icloudAccounts().first()->mails(inboxOf(session, user), 50)));
    ASSERT_EQ(session.mails().size(), 2);

    runTask(session.refreshICloud(session.icloudAccounts().first(), false));

    EXPECT_TRUE(DovecotMailbox::mailboxes(user).contains(QStringLiteral("Nieuwsbrieven")));
    EXPECT_EQ(DovecotMailbox::uids(user, QStringLiteral("Nieuwsbrieven")).size(), 1);
    EXPECT_EQ(DovecotMailbox::uids(user, QStringLiteral("INBOX")), QStringList{QStringLiteral("1")});
    // The refresh was called with reloadList false, and still the filed mail has to go from the
    // list on show.
    ASSERT_EQ(session.mails().size(), 1);
    EXPECT_EQ(session.mails().first().subject, QStringLiteral("Gewoon"));
    EXPECT_EQ(lines(QStringLiteral("icloud"), QStringLiteral("icloud feed: filed 1 newsletters")), 1);
    const Session::Folders folders = session.icloudFolders().value(user);
    EXPECT_TRUE(std::any_of(folders.begin(), folders.end(), [](const Folder &each) { return each.name == QStringLiteral("Nieuwsbrieven"); }));
}

TEST_F(ICloudRefreshTest, ThreePushesWithinAFewTenthsMakeOneRefresh)
{
    const QString user = QStringLiteral("refreshdebounce");
    Session &session = startWith(user);
    for (int push = 0; push < 3; ++push) {
        // Called directly instead of through the server, so the pushes fall at exactly 0, 100 and
        // 200 ms on the harness clock.
        session.icloudChanged(user);
        drainEvents();
        harness.clock.advance(100ms);
        drainEvents();
    }
    EXPECT_EQ(lines(QStringLiteral("icloud"), QStringLiteral("icloud: change pushed")), 0);
    // The loop ended at 300 ms, so this reaches 700 ms, which is 500 ms after the last push.
    harness.clock.advance(400ms);
    ASSERT_TRUE(waitUntil([&] { return lines(QStringLiteral("icloud"), QStringLiteral("icloud: change pushed")) == 1; }));
    // A further second would let any wait left from the first two pushes run out, and the count
    // must stay at one.
    harness.clock.advance(1s);
    drainEvents();
    EXPECT_EQ(lines(QStringLiteral("icloud"), QStringLiteral("icloud: change pushed")), 1);
}

TEST_F(ICloudRefreshTest, TheShownListReloadsOnlyWhenItShowsTheAccountAndNothingElseIsInTheWay)
{
    const QString user = QStringLiteral("refreshreload");
    DovecotMailbox::save(user, password(user), DovecotMailbox::message(user, QStringLiteral("Eerste")));
    Session &session = startWith(user);
    const Folder inbox = inboxOf(session, user);
    // Made by hand with an id that belongs to none of the iCloud accounts.
    const Folder tutaInbox{Id{QStringLiteral("tuta-inbox")}, QStringLiteral("Inbox"), Folder::Kind::inbox, QStringLiteral("tuta-inbox"), std::nullopt};

    // `shown` is the folder selected during the refresh, `reloadList` the argument passed to it
    // and `reloads` the expected outcome. One row alone expects a load; the others each change one
    // condition that prevents it.
    struct Case {
        const char *name;
        Folder shown;
        bool reloadList;
        bool searchShown;
        bool composeOpen;
        bool reloads;
    };
    const QList<Case> cases = {
        {"Tuta folder", tutaInbox, true, false, false, false},
        {"own inbox unchanged", inbox, false, false, false, false},
        {"own inbox, reload asked", inbox, true, false, false, true},
        {"search shown", inbox, true, true, false, false},
        {"compose open", inbox, true, false, true, false},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // Clears what the previous row left behind, since a search or an open window would block
        // this row's reload as well.
        session.setSearchResults(std::nullopt);
        session.setCompose(std::nullopt);
        session.selectFolder(inbox);
        runTask(session.loadList()); // fresh and unchanged from here
        // Selected after the load, so the Tuta row leaves the iCloud inbox while that list is
        // still fresh.
        session.selectFolder(each.shown);
        // An empty result list still counts as a search on show; no search is std::nullopt.
        if (each.searchShown)
            session.setSearchResults(Session::Mails{});
        if (each.composeOpen)
            session.setCompose(Compose::new_());
        // Taken after the preparing load above, whose own log line must not be counted.
        const qsizetype before = lines(QStringLiteral("timing"), QStringLiteral("load list "));
        runTask(session.refreshICloud(session.icloudAccounts().first(), each.reloadList));
        EXPECT_EQ(lines(QStringLiteral("timing"), QStringLiteral("load list ")) - before, each.reloads ? 1 : 0);
    }
}

TEST_F(ICloudRefreshTest, ARefreshThatEndsAfterItsAccountWentWritesNothing)
{
    const QString user = QStringLiteral("refreshlateremoval");
    DovecotMailbox::save(user, password(user), DovecotMailbox::message(user, QStringLiteral("Ongelezen")));
    Session &session = startWith(user);
    // This copy keeps the account alive after the session has dropped it, so the running refresh
    // still has something to work on.
    const std::shared_ptr<ICloudMail> account = session.icloudAccounts().first();
    // Removes what the first refresh wrote. Anything found in these places at the end then comes
    // from the late refresh.
    session.icloudSeenUID.remove(user);
    Session::Counters counters = session.icloudUnread();
    counters.clear();
    session.setICloudUnread(counters);
    bool refreshed = false;
    Async::spawn([&]() -> QCoro::Task<> {
        co_await session.refreshICloud(account, true);
        refreshed = true;
    });
    // Starts the refresh and lets it get as far as waiting for the server, so that the account
    // goes away in the middle of it.
    drainEvents();
    session.setICloudAccounts({});
    ASSERT_TRUE(waitUntil([&] { return refreshed; }, 20s));
    EXPECT_TRUE(session.icloudUnread().isEmpty());
    EXPECT_TRUE(session.icloudErrors().isEmpty());
    EXPECT_FALSE(session.icloudSeenUID.contains(user));
    // Zero although the mailbox holds an unread mail, because the account's count was not written
    // back.
    EXPECT_EQ(session.icloudInboxUnread(), 0);
}

TEST_F(ICloudRefreshTest, TheNetworksReturnGivesEveryAccountANewWatcherAndCatchesUp)
{
    const QString user = QStringLiteral("refreshreconnect");
    Session &session = startWith(user);
    ASSERT_TRUE(waitUntil([&] { return connections(user) == 2; }, 20s));
    // Kept for comparing addresses and not dereferenced, as the watcher is replaced below.
    const ICloudWatcher *before = session.icloudWatchers.at(user).get();
    harness.setOnline(false);
    // Saved while the session is offline, so no watcher can report it and it has to be found by
    // the refresh on return.
    DovecotMailbox::save(user, password(user), DovecotMailbox::message(user, QStringLiteral("Terwijl offline")));
    harness.setOnline(true);
    // Checked without waiting: the watchers are replaced by the time setOnline returns.
    ASSERT_EQ(session.icloudWatchers.size(), 1u);
    EXPECT_NE(session.icloudWatchers.at(user).get(), before);
    // Caught up: the mail that came while offline is announced.
    ASSERT_TRUE(waitUntil([&] { return !harness.notifier->posted.isEmpty(); }, 20s));
    EXPECT_EQ(harness.notifier->posted.first().subject, QStringLiteral("Terwijl offline"));
    // The old watcher's connection went; the new one took its place.
    EXPECT_TRUE(waitUntil([&] { return connections(user) == 2; }, 20s));
}

TEST_F(ICloudRefreshTest, TheSessionsEndStopsItsWatchers)
{
    const QString user = QStringLiteral("refreshquit");
    startWith(user);
    ASSERT_TRUE(waitUntil([&] { return connections(user) == 2; }, 20s));
    // Ends the session, so the account's own connection has to close along with the watcher's for
    // the count to reach zero.
    harness.stop();
    EXPECT_TRUE(waitUntil([&] { return connections(user) == 0; }, 20s));
}

} // namespace
