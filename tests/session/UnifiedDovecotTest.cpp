#include "SessionDovecot.h"
#include "SessionRoad.h"

#include <QDir>

// The unified inbox over the Tuta account and two iCloud accounts served by the run's Dovecot.
// dovecot users: unifiedmergeann unifiedmergebob unifiedcachedann unifiedremovedann unifiedremovedbob icloudlistann

namespace {

// Mails with Date headers an hour apart; the server dates them by their arrival.
void seed(const QString &user, int count, const QDateTime &newest)
{
    const auto client = sessionDovecot().imapClient();
    runTask(client->connect());
    runTask(client->login(user, QStringLiteral("pw-") + user));
    for (int n = 0; n < count; ++n) {
        const QString date = newest.addSecs(-3600 * n).toString(Qt::RFC2822Date);
        runTask(client->append(QStringLiteral("INBOX"),
            (QStringLiteral("From: Afzender <afzender@voorbeeld.nl>\r\nTo: %1@localhost\r\nSubject: %1 %2\r\nDate: %3\r\nMessage-ID: <%2.%1@voorbeeld.nl>\r\n\r\nHoi.\r\n")
                    .arg(user).arg(n).arg(date))
                .toUtf8(),
            QStringLiteral("()")));
    }
    runTask(client->logout());
}

class UnifiedDovecotTest : public SessionRoad {
protected:
    // The accounts with their folders, as the iCloud integration holds them once loaded.
    struct Accounts {
        Session::Accounts accounts;
        Session::FolderLists folders;
    };

    static Accounts loadAccounts(const QStringList &users)
    {
        Accounts loaded;
        for (const QString &user : users) {
            const auto account = std::make_shared<ICloudMail>(user, QStringLiteral("pw-") + user, sessionDovecot());
            loaded.folders.insert(user, runTask(account->folders()));
            loaded.accounts.append(account);
        }
        return loaded;
    }

    void addAccounts(const Accounts &loaded)
    {
        session().setICloudAccounts(loaded.accounts);
        session().setICloudFolders(loaded.folders);
    }

    void addAccounts(const QStringList &users) { addAccounts(loadAccounts(users)); }

    static Folder inboxOf(const QString &user)
    {
        return Folder{ICloudMail::folderId(user, QStringLiteral("INBOX")), QStringLiteral("INBOX"), Folder::Kind::inbox,
            ICloudMail::idPrefix() + user + QStringLiteral("/INBOX"), std::nullopt};
    }

    bool everySourceLogged(qsizetype count) const
    {
        const auto lines = log.lines();
        return std::count_if(lines.begin(), lines.end(), [](const LogCapture::Line &line) { return line.text.startsWith(QLatin1String("unified source ")); }) == count;
    }
};

TEST_F(UnifiedDovecotTest, MergesTheInboxesNewestFirstCutToAHundred)
{
    const QString ann = QStringLiteral("unifiedmergeann");
    const QString bob = QStringLiteral("unifiedmergebob");
    // Appended within the same seconds, many mails of the two accounts share a date.
    const QDateTime newest = QDateTime::currentDateTimeUtc().addSecs(-1800);
    seed(ann, 40, newest);
    seed(bob, 40, newest);
    signIn();
    addAccounts({ann, bob});
    const Folder tutaInbox = tutaFolder(Folder::Kind::inbox);
    EXPECT_EQ(session().sources(Folder::unifiedInbox()), (Session::Folders{tutaInbox, inboxOf(ann), inboxOf(bob)}));
    EXPECT_EQ(session().listKeys(Folder::unifiedInbox()),
        (QSet<QString>{tutaInbox.entries, inboxOf(ann).entries, inboxOf(bob).entries, QStringLiteral("unified:inbox")}));
    EXPECT_TRUE(session().sources(Folder::unifiedFeed()).size() == 1) << "only Tuta has a newsletter folder";

    const Session::Mails tuta = runTask(session().mail->mails(tutaInbox, 50));
    const Session::UnifiedList merged = runTask(session().loadUnified(Folder::unifiedInbox()));
    EXPECT_TRUE(merged.complete);
    ASSERT_EQ(merged.mails.size(), 100);
    EXPECT_TRUE(std::is_sorted(merged.mails.begin(), merged.mails.end(), [](const MailSummary &a, const MailSummary &b) { return a.received > b.received; }));
    EXPECT_TRUE(everySourceLogged(3));
    // The hundred newest of all 130.
    Session::Mails all = tuta;
    for (const QString &user : {ann, bob})
        all.append(runTask(session().icloudMails(inboxOf(user))));
    std::stable_sort(all.begin(), all.end(), [](const MailSummary &a, const MailSummary &b) { return a.received > b.received; });
    EXPECT_EQ(merged.mails, all.mid(0, 100));
    // Mails of one date keep the order of the sources.
    for (qsizetype i = 1; i < merged.mails.size(); ++i) {
        const MailSummary &before = merged.mails.at(i - 1);
        const MailSummary &after = merged.mails.at(i);
        EXPECT_FALSE(before.received == after.received && before.id.at(0).contains(bob) && after.id.at(0).contains(ann)) << i;
    }

    // Shown, the list is fresh.
    session().selectFolder(Folder::unifiedInbox());
    ASSERT_TRUE(settled());
    EXPECT_EQ(session().mails().size(), 100);
    EXPECT_TRUE(session().freshLists().contains(QStringLiteral("unified:inbox")));
}

TEST_F(UnifiedDovecotTest, WhileTutaIsNotSignedInItsPartComesFromTheCache)
{
    const QString ann = QStringLiteral("unifiedcachedann");
    seed(ann, 3, QDateTime::currentDateTimeUtc());
    signIn();
    advance(std::chrono::milliseconds(2100));
    const Folder tutaInbox = tutaFolder(Folder::Kind::inbox);
    const Session::Mails cached = readCache().mailsFor(tutaInbox);
    ASSERT_FALSE(cached.isEmpty());
    // Loaded beforehand: the relaunched session must not sign in meanwhile.
    const Accounts accounts = loadAccounts({ann});
    relaunch();
    ASSERT_NE(session().state(), Kind::loggedIn);
    addAccounts(accounts);
    const Session::UnifiedList merged = runTask(session().loadUnified(Folder::unifiedInbox()));
    EXPECT_FALSE(merged.complete);
    for (const MailSummary &each : cached)
        EXPECT_TRUE(merged.mails.contains(each) || merged.mails.size() == 100);
    EXPECT_EQ(std::count_if(merged.mails.begin(), merged.mails.end(), [](const MailSummary &each) { return each.isICloud(); }), 3);

    // Applied, such a list is shown but stays stale.
    session().applyList(merged.mails, Folder::unifiedInbox(), merged.complete);
    EXPECT_FALSE(session().freshLists().contains(QStringLiteral("unified:inbox")));
}

TEST_F(UnifiedDovecotTest, AnAccountRemovedBeforeItsTurnFallsBackToItsCachedList)
{
    const QString ann = QStringLiteral("unifiedremovedann");
    const QString bob = QStringLiteral("unifiedremovedbob");
    seed(ann, 2, QDateTime::currentDateTimeUtc());
    seed(bob, 2, QDateTime::currentDateTimeUtc());
    signIn();
    addAccounts({ann, bob});
    std::optional<Session::UnifiedList> merged;
    Async::spawn([&]() -> QCoro::Task<> { merged = co_await session().loadUnified(Folder::unifiedInbox()); });
    // The Tuta source is asked first; meanwhile the second account goes.
    ASSERT_TRUE(waitUntil([&] { return everySourceLogged(0) && harness.calls().size() > 0; }));
    session().setICloudAccounts({session().icloudAccounts().first()});
    ASSERT_TRUE(waitUntil([&] { return merged.has_value(); }, std::chrono::seconds(20)));
    EXPECT_FALSE(merged->complete);
    EXPECT_TRUE(loggedStartingWith(QStringLiteral("unified: one source failed: iCloud-account niet gevonden")));
    EXPECT_EQ(std::count_if(merged->mails.begin(), merged->mails.end(), [&](const MailSummary &each) { return each.id.at(0).contains(ann); }), 2);
    EXPECT_EQ(std::count_if(merged->mails.begin(), merged->mails.end(), [&](const MailSummary &each) { return each.id.at(0).contains(bob); }), 0);
}

TEST_F(UnifiedDovecotTest, AnICloudFolderLoadsThroughItsAccountWhileTutaIsSignedOut)
{
    const QString ann = QStringLiteral("icloudlistann");
    seed(ann, 3, QDateTime::currentDateTimeUtc());
    launch();
    ASSERT_TRUE(harness.waitForWorker());
    ASSERT_TRUE(waitUntil([&] { return session().state() == Kind::loggedOut; }));
    addAccounts({ann});
    session().selectFolder(inboxOf(ann));
    ASSERT_TRUE(waitUntil([&] { return session().freshLists().contains(inboxOf(ann).entries); }, std::chrono::seconds(20)));
    EXPECT_EQ(session().mails().size(), 3);
    EXPECT_EQ(session().selectedMailIDs(), Session::IdSet{session().mails().first().id});
    EXPECT_EQ(session().cache.mailsFor(inboxOf(ann)), session().mails());

    // Its account gone, the folder fails to load and keeps its list.
    session().setICloudAccounts({});
    runTask(session().refresh());
    EXPECT_EQ(session().listError(), inboxOf(ann).displayName() + QStringLiteral(" kon niet ververst worden: iCloud-account niet gevonden"));
    EXPECT_EQ(session().mails().size(), 3);
}

} // namespace
