#include "DovecotMailbox.h"
#include "SessionHarness.h"
#include "model/BodyStore.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

// Adding, starting and removing the session's iCloud accounts against the run's Dovecot.
// dovecot users: accountadds:abcdefghijklmnop accountwrongpassword accounttwoadds
// dovecot users: accountstartalpha accountstartzeta accountrefusedpoll:juist accountremoved
// dovecot users: accountremovedwhileloading accountremovedwhileadding

namespace {

const QString appPassword = QStringLiteral("abcdefghijklmnop");

class ICloudAccountsTest : public ::testing::Test {
protected:
    void SetUp() override { harness.environment.icloudServer = sessionDovecot(); }

    Session &session() { return harness.start(); }

    std::optional<QString> add(const QString &user, const QString &password) { return runTask(session().addICloudAccount(user, password)); }

    // Lines of the "icloud" category that begin with the text.
    qsizetype icloudLines(const QString &begin) const
    {
        const auto lines = log.lines();
        return std::count_if(lines.begin(), lines.end(), [&](const LogCapture::Line &line) {
            return line.category == Logging::subsystem() + QStringLiteral(".icloud") && line.text.startsWith(begin);
        });
    }

    static QString inboxKey(const QString &user) { return ICloudMail::idPrefix() + user + QStringLiteral("/INBOX"); }

    LogCapture log;
    SessionHarness harness;
};

TEST_F(ICloudAccountsTest, AddVerifiesAndStoresThePasswordWithoutItsBlanks)
{
    const QString user = QStringLiteral("accountadds");
    DovecotMailbox::save(user, appPassword, DovecotMailbox::message(user, QStringLiteral("Welkom")));
    Session &session = this->session();
    const Clock::Alarm *pollBefore = session.icloudPoll.get();

    EXPECT_EQ(add(user, QStringLiteral("abcd efgh ijkl mnop")), std::nullopt);

    const auto stored = harness.keychain().icloudCredentials(Keychain::icloudAccountName(user));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->password, appPassword);
    ASSERT_EQ(session.icloudAccounts().size(), 1);
    EXPECT_EQ(session.icloudAccounts().first()->user(), user);
    // Every mailbox the server lists is one folder of the account.
    const qsizetype folders = DovecotMailbox::mailboxes(user).size();
    EXPECT_EQ(session.icloudFolders().value(user).size(), folders);
    EXPECT_EQ(icloudLines(QStringLiteral("icloud folders: %1").arg(folders)), 1);
    EXPECT_EQ(session.icloudUnread().value(inboxKey(user)), 1);
    EXPECT_EQ(session.icloudInboxUnread(), 1);
    EXPECT_TRUE(session.icloudWatchers.contains(user));
    EXPECT_NE(session.icloudPoll.get(), pollBefore);
}

TEST_F(ICloudAccountsTest, AFailedVerificationStoresNothingAndSaysWhy)
{
    struct Case {
        const char *name;
        QString user;
        bool closedPort;
        QString expected;
    };
    const QList<Case> cases = {
        {"wrong password", QStringLiteral("accountwrongpassword"), false,
         QStringLiteral("Inloggen mislukt. Gebruik een app-specifiek wachtwoord, niet je Apple-wachtwoord.")},
        {"closed port", QStringLiteral("accountclosedport"), true, QStringLiteral("Geen verbinding met iCloud: verbinding geweigerd")},
    };
    for (qsizetype index = 0; index < cases.size(); ++index) {
        const Case &each = cases[index];
        SCOPED_TRACE(each.name);
        SessionHarness harness;
        harness.environment.icloudServer = sessionDovecot();
        if (each.closedPort)
            harness.environment.icloudServer.imapPort = 1;
        Session &session = harness.start();
        EXPECT_EQ(runTask(session.addICloudAccount(each.user, QStringLiteral("apple id wachtwoord"))), each.expected);
        EXPECT_TRUE(session.icloudAccounts().isEmpty());
        EXPECT_TRUE(harness.keychain().icloudAccounts().isEmpty());
        EXPECT_TRUE(session.icloudWatchers.empty());
        EXPECT_EQ(icloudLines(QStringLiteral("icloud login failed: ")), index + 1);
    }
}

TEST_F(ICloudAccountsTest, AnAddressInOtherLettersIsThereAlreadyWithoutALogin)
{
    // The port is closed: an attempt to log in would answer otherwise.
    harness.environment.icloudServer.imapPort = 1;
    Session &session = this->session();
    session.setICloudAccounts({std::make_shared<ICloudMail>(QStringLiteral("piet@icloud.com"), QStringLiteral("pw"), harness.environment.icloudServer)});
    EXPECT_EQ(add(QStringLiteral("Piet@iCloud.com"), QStringLiteral("pw")), QStringLiteral("Dit account staat er al."));
    EXPECT_EQ(session.icloudAccounts().size(), 1);
    EXPECT_EQ(icloudLines(QStringLiteral("icloud login failed")), 0);
    EXPECT_TRUE(harness.keychain().icloudAccounts().isEmpty());
}

TEST_F(ICloudAccountsTest, TwoAddsOfOneAddressMakeOneAccount)
{
    const QString user = QStringLiteral("accounttwoadds");
    Session &session = this->session();
    std::optional<std::optional<QString>> first;
    std::optional<std::optional<QString>> second;
    Async::spawn([&]() -> QCoro::Task<> { first = co_await session.addICloudAccount(user, QStringLiteral("pw-") + user); });
    Async::spawn([&]() -> QCoro::Task<> { second = co_await session.addICloudAccount(user.toUpper(), QStringLiteral("pw-") + user); });
    ASSERT_TRUE(waitUntil([&] { return first && second; }, std::chrono::seconds(20)));
    EXPECT_EQ(*first, std::nullopt);
    EXPECT_EQ(*second, QStringLiteral("Dit account staat er al."));
    EXPECT_EQ(session.icloudAccounts().size(), 1);
    EXPECT_EQ(harness.keychain().icloudAccounts().size(), 1);
}

TEST_F(ICloudAccountsTest, StartLoadsTheKeychainsAccountsInOrderWithOnePoll)
{
    const QString alpha = QStringLiteral("accountstartalpha");
    const QString zeta = QStringLiteral("accountstartzeta");
    ASSERT_TRUE(harness.keychain().saveICloud(QStringLiteral("AccountStartZeta"), QStringLiteral("pw-") + zeta));
    ASSERT_TRUE(harness.keychain().saveICloud(alpha, QStringLiteral("pw-") + alpha));
    Session &session = this->session();
    ASSERT_EQ(session.icloudAccounts().size(), 2);
    EXPECT_EQ(session.icloudAccounts()[0]->user(), alpha);
    EXPECT_EQ(session.icloudAccounts()[1]->user(), QStringLiteral("AccountStartZeta"));
    EXPECT_EQ(session.icloudWatchers.size(), 2u);
    ASSERT_TRUE(waitUntil([&] { return session.icloudFolders().size() == 2; }, std::chrono::seconds(20)));
    EXPECT_EQ(icloudLines(QStringLiteral("icloud folders: ")), 2);
    ASSERT_NE(session.icloudPoll, nullptr);

    // A second start changes nothing.
    const Session::Accounts accounts = session.icloudAccounts();
    session.startICloud();
    EXPECT_EQ(session.icloudAccounts(), accounts);
}

TEST_F(ICloudAccountsTest, ThePollTicksEveryFiveMinutesAndIsReplacedNotStacked)
{
    // Refused every time, the account shows each poll as one more folder load.
    const QString user = QStringLiteral("accountrefusedpoll");
    ASSERT_TRUE(harness.keychain().saveICloud(user, QStringLiteral("fout")));
    Session &session = this->session();
    ASSERT_TRUE(waitUntil([&] { return icloudLines(QStringLiteral("icloud folders failed")) == 1; }, std::chrono::seconds(20)));

    harness.clock.advance(std::chrono::seconds(299));
    drainEvents();
    EXPECT_EQ(icloudLines(QStringLiteral("icloud folders failed")), 1);
    harness.clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] { return icloudLines(QStringLiteral("icloud folders failed")) == 2; }, std::chrono::seconds(20)));

    const qsizetype alarms = harness.clock.pendingAlarms();
    session.startICloudPoll();
    session.startICloudPoll();
    EXPECT_EQ(harness.clock.pendingAlarms(), alarms);
    harness.clock.advance(std::chrono::seconds(300));
    ASSERT_TRUE(waitUntil([&] { return icloudLines(QStringLiteral("icloud folders failed")) == 3; }, std::chrono::seconds(20)));
    drainEvents();
    EXPECT_EQ(icloudLines(QStringLiteral("icloud folders failed")), 3);
}

TEST_F(ICloudAccountsTest, RemovalTakesEverythingKeptForTheAccount)
{
    const QString user = QStringLiteral("accountremoved");
    DovecotMailbox::save(user, QStringLiteral("pw-") + user, DovecotMailbox::message(user, QStringLiteral("Bewaard")));
    Session &session = this->session();
    ASSERT_EQ(add(user, QStringLiteral("pw-") + user), std::nullopt);
    const Folder tutaInbox{Id{QStringLiteral("tuta-inbox")}, QStringLiteral("Inbox"), Folder::Kind::inbox, QStringLiteral("tuta-inbox"), std::nullopt};
    session.setFolders({tutaInbox});
    const Folder inbox = session.icloudFolders().value(user).first();
    session.selectFolder(inbox);
    const Session::Mails mails = runTask(session.icloudMails(inbox));
    ASSERT_EQ(mails.size(), 1);
    session.cache.store(mails, inbox);
    MailDetails details;
    details.html = QStringLiteral("<p>Hoi.</p>");
    runTask(session.bodies->store(details, mails.first()));
    session.updateBadge();
    ASSERT_EQ(harness.badge->current(), QStringLiteral("1"));

    runTask(session.removeICloudAccount(user.toUpper()));

    EXPECT_TRUE(session.icloudAccounts().isEmpty());
    EXPECT_EQ(session.selectedFolder(), tutaInbox);
    EXPECT_FALSE(session.icloudUnread().contains(inboxKey(user)));
    EXPECT_TRUE(session.icloudFolders().isEmpty());
    EXPECT_TRUE(session.icloudWatchers.empty());
    EXPECT_EQ(session.icloudPoll, nullptr);
    EXPECT_FALSE(session.icloudSeenUID.contains(user));
    EXPECT_TRUE(harness.keychain().icloudAccounts().isEmpty());
    EXPECT_TRUE(session.cache.mailsFor(inbox).isEmpty());
    EXPECT_FALSE(session.cache.icloudFolders.contains(user));
    EXPECT_FALSE(runTask(session.bodies->has(mails.first().id)));
    EXPECT_EQ(harness.badge->current(), std::nullopt);

    // The next launch does not load it.
    harness.stop();
    EXPECT_TRUE(harness.start().icloudAccounts().isEmpty());
}

TEST_F(ICloudAccountsTest, AFolderLoadThatEndsAfterItsAccountWentWritesNothing)
{
    const QString user = QStringLiteral("accountremovedwhileloading");
    Session &session = this->session();
    const auto account = std::make_shared<ICloudMail>(user, QStringLiteral("pw-") + user, sessionDovecot());
    session.setICloudAccounts({account});
    bool loaded = false;
    Async::spawn([&]() -> QCoro::Task<> {
        co_await session.loadICloudFolders(account);
        loaded = true;
    });
    drainEvents();
    session.setICloudAccounts({});
    ASSERT_TRUE(waitUntil([&] { return loaded; }, std::chrono::seconds(20)));
    drainEvents();
    EXPECT_TRUE(session.icloudFolders().isEmpty());
    EXPECT_TRUE(session.icloudUnread().isEmpty());
    EXPECT_TRUE(session.icloudErrors().isEmpty());
    EXPECT_FALSE(session.icloudSeenUID.contains(user));
    EXPECT_EQ(icloudLines(QStringLiteral("icloud folders")), 0);
}

TEST_F(ICloudAccountsTest, AnAccountRemovedWhileItsAddLoadsFoldersGetsNoWatcherOrPoll)
{
    const QString user = QStringLiteral("accountremovedwhileadding");
    Session &session = this->session();
    std::optional<std::optional<QString>> added;
    Async::spawn([&]() -> QCoro::Task<> { added = co_await session.addICloudAccount(user, QStringLiteral("pw-") + user); });
    // Joined after its verification, while its folders load.
    ASSERT_TRUE(waitUntil([&] { return !session.icloudAccounts().isEmpty(); }, std::chrono::seconds(20)));
    runTask(session.removeICloudAccount(user));
    ASSERT_TRUE(waitUntil([&] { return added.has_value(); }, std::chrono::seconds(20)));
    drainEvents();
    EXPECT_EQ(*added, std::nullopt);
    EXPECT_TRUE(session.icloudAccounts().isEmpty());
    EXPECT_TRUE(session.icloudWatchers.empty());
    EXPECT_TRUE(session.icloudFolders().isEmpty());
    EXPECT_TRUE(session.icloudErrors().isEmpty());
    EXPECT_EQ(session.icloudPoll, nullptr); // gone with the last account, and not armed again
    EXPECT_TRUE(harness.keychain().icloudAccounts().isEmpty());
}

} // namespace
