#include "SessionRoad.h"

#include "feed/FeedEndpoint.h"
#include "model/MailLink.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

// Loading the Tuta folders after a sign-in, with the URLs that waited for them and the merge of
// duplicate special folders.

namespace {

using namespace std::chrono_literals;

class FolderLoadingTest : public SessionRoad {
protected:
    // The first launch signs in and leaves the inbox shown and cached.
    void signInAndCache()
    {
        signIn();
        ASSERT_TRUE(settleBackgroundWork());
    }

    QString mailSetsList() const { return tutaFolder(Folder::Kind::inbox).id.at(0); }
};

TEST_F(FolderLoadingTest, ARestoredFolderLoadsItsListWhileTheFoldersAreAskedFor)
{
    signInAndCache();
    const Folder inbox = tutaFolder(Folder::Kind::inbox);
    const QString folderList = mailSetsList();
    relaunch();
    EXPECT_EQ(session().selectedFolder(), inbox);
    EXPECT_FALSE(session().mails().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return session().state() == Kind::loggedIn; }));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(waitUntil([&] { return logged(QStringLiteral("feed server started")); }));
    const QList<qsizetype> lists = callIndexes(inbox.entries);
    const QList<qsizetype> folders = callIndexes(folderList);
    ASSERT_EQ(lists.size(), 1) << "no second list load";
    ASSERT_FALSE(folders.isEmpty());
    EXPECT_LT(lists.first(), folders.first());
    EXPECT_EQ(window->folderChanges, 0);
}

TEST_F(FolderLoadingTest, ARestoredFolderThatChangedOnTheServerGivesWayToTheInbox)
{
    signInAndCache();
    const Folder inbox = tutaFolder(Folder::Kind::inbox);
    const Folder projects = tutaFolder(QStringLiteral("Projecten"));
    MailCache cache = readCache();
    Folder renamed = projects;
    renamed.name = QStringLiteral("Oude projecten");
    cache.selectedFolder = renamed;
    writeCache(cache);
    relaunch();
    EXPECT_EQ(session().selectedFolder(), renamed);
    ASSERT_TRUE(waitUntil([&] { return session().state() == Kind::loggedIn && session().selectedFolder() == inbox; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(session().listError(), std::nullopt);
}

TEST_F(FolderLoadingTest, TheFeedServerAnswersForTheSessionWhileSignedIn)
{
    signIn();
    ASSERT_NE(session().feedServer, nullptr);
    QFile file(*harness.environment.feedEndpointFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto endpoint = FeedEndpoint::Info::fromJson(QJsonDocument::fromJson(file.readAll()).object());
    ASSERT_TRUE(endpoint);
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/feed/items").arg(endpoint->port)));
    request.setRawHeader("Authorization", "Bearer " + endpoint->token.toUtf8());
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    // A second folder load keeps the running server.
    const FeedServer *running = session().feedServer.get();
    ASSERT_TRUE(runAdvancing([this] { return session().loadFolders(); }));
    EXPECT_EQ(session().feedServer.get(), running);
    runTask(session().logout());
    EXPECT_FALSE(QFile::exists(*harness.environment.feedEndpointFile));
}

TEST_F(FolderLoadingTest, AFailedFolderLoadKeepsTheParkedLinkAndStartsNoFeedServer)
{
    signIn();
    const Id linked = session().mails().first().id;
    runTask(session().logout());
    ASSERT_EQ(session().feedServer, nullptr);
    session().open(*MailLink::kelv(linked, std::nullopt));
    ASSERT_TRUE(session().pendingURL());
    harness.control(QStringLiteral("failNext"), {"restInterface.loadRange", "ConnectionError", "offline"});
    runTask(session().login(SessionHarness::demoAddress, SessionHarness::demoPassword));
    EXPECT_EQ(session().listError(), QStringLiteral("Mappen konden niet geladen worden: Geen verbinding met Tuta."));
    EXPECT_TRUE(loggedStartingWith(QStringLiteral("folders failed: ")));
    EXPECT_EQ(session().pendingURL(), MailLink::kelv(linked, std::nullopt));
    EXPECT_EQ(session().feedServer, nullptr);
    EXPECT_TRUE(session().folders().isEmpty());
    EXPECT_EQ(harness.callCount(QStringLiteral("mailInfo")), 0);
}

TEST_F(FolderLoadingTest, FoldersAnsweredAfterALogoutGoNowhere)
{
    signIn();
    const Id linked = session().mails().first().id;
    runTask(session().logout());
    session().open(*MailLink::kelv(linked, std::nullopt));
    harness.badge->labels.clear();
    harness.control(QStringLiteral("delay"), {"restInterface.loadRange", 1500});
    bool signedIn = false;
    Async::spawn([&]() -> QCoro::Task<> {
        co_await session().login(SessionHarness::demoAddress, SessionHarness::demoPassword);
        signedIn = true;
    });
    ASSERT_TRUE(waitUntil([&] { return loggedStartingWith(QStringLiteral("loading folders")) == 2; }));
    runTask(session().logout());
    ASSERT_TRUE(waitUntil([&] { return signedIn; }));
    EXPECT_TRUE(session().folders().isEmpty());
    EXPECT_EQ(session().listError(), std::nullopt) << "not even a failure is shown";
    EXPECT_EQ(session().selectedFolder(), std::nullopt);
    EXPECT_EQ(session().feedServer, nullptr);
    EXPECT_EQ(session().pendingURL(), MailLink::kelv(linked, std::nullopt)) << "still waiting for a sign-in";
    EXPECT_FALSE(loggedStartingWith(QStringLiteral("folders: ")) > 1);
    EXPECT_TRUE(std::all_of(harness.badge->labels.cbegin(), harness.badge->labels.cend(), [](const auto &label) { return !label; }));
}

TEST_F(FolderLoadingTest, LinksAndMailtoWaitForTheFoldersOrGoOnAtOnce)
{
    launch();
    ASSERT_TRUE(harness.waitForWorker());
    ASSERT_TRUE(waitUntil([&] { return session().state() == Kind::loggedOut; }));
    // Links before the sign-in wait, one at a time: the latest is kept, an iCloud one too.
    const Id first{QStringLiteral("demo-list-1"), QStringLiteral("m1")};
    session().open(*MailLink::kelv(first, std::nullopt));
    EXPECT_EQ(session().pendingURL(), MailLink::kelv(first, std::nullopt));
    const QUrl icloudLink(QStringLiteral("kelv://mavrel/mail/icloud/7?u=ann%40icloud.com&f=INBOX"));
    session().open(icloudLink);
    EXPECT_EQ(session().pendingURL(), icloudLink);
    session().open(QUrl(QStringLiteral("MAILTO:ann@x.nl")));
    EXPECT_EQ(session().pendingURL(), QUrl(QStringLiteral("MAILTO:ann@x.nl")));
    harness.signIn();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(session().compose());
    EXPECT_EQ(session().compose()->to, QStringLiteral("ann@x.nl"));
    EXPECT_EQ(session().pendingURL(), std::nullopt);
    EXPECT_EQ(harness.callCount(QStringLiteral("mailInfo")), 0);

    // With the compose window open, a mailto waits for the next folder load without one.
    session().open(QUrl(QStringLiteral("mailto:bob@x.nl")));
    EXPECT_EQ(session().pendingURL(), QUrl(QStringLiteral("mailto:bob@x.nl")));
    session().setCompose(std::nullopt);
    ASSERT_TRUE(runAdvancing([this] { return session().loadFolders(); }));
    EXPECT_EQ(session().compose()->to, QStringLiteral("bob@x.nl"));
}

TEST_F(FolderLoadingTest, TheLaterOfTwoParkedLinksIsLookedUp)
{
    launch();
    ASSERT_TRUE(harness.waitForWorker());
    ASSERT_TRUE(waitUntil([&] { return session().state() == Kind::loggedOut; }));
    const Id first{QStringLiteral("list-a"), QStringLiteral("first")};
    const Id second{QStringLiteral("list-b"), QStringLiteral("second")};
    session().open(*MailLink::kelv(first, std::nullopt));
    session().open(*MailLink::kelv(second, std::nullopt));
    harness.signIn();
    ASSERT_TRUE(waitUntil([&] { return harness.callCount(QStringLiteral("mailInfo")) == 1; }));
    const QJsonArray calls = harness.calls();
    for (const QJsonValue &call : calls) {
        if (call.toObject().value(QLatin1String("name")) == QLatin1String("mailInfo")) {
            EXPECT_EQ(call.toObject().value(QLatin1String("args")).toArray().at(0), QJsonArray({"list-b", "second"}));
        }
    }
    ASSERT_TRUE(waitUntil([&] { return session().notice().has_value(); }));
    EXPECT_EQ(session().notice()->text, QStringLiteral("Deze mail bestaat niet meer"));
    EXPECT_EQ(loggedStartingWith(QStringLiteral("open link failed: ")), 1);
}

TEST_F(FolderLoadingTest, DuplicateSpecialFoldersAreMergedOnceWithOneFolderReload)
{
    signIn();
    // The first list of the launch started a merge, which found nothing to merge.
    ASSERT_TRUE(advanceUntil([&] { return harness.callCount(QStringLiteral("restInterface.loadRange")) > 0; }));
    EXPECT_EQ(loggedStartingWith(QStringLiteral("merged ")), 0);
    const QString folderList = mailSetsList();
    const qsizetype before = callIndexes(folderList).size();
    runTask(session().mergeDuplicateFolders());
    EXPECT_EQ(loggedStartingWith(QStringLiteral("merged ")), 0);
    const qsizetype afterNone = callIndexes(folderList).size();
    EXPECT_EQ(afterNone, before + 1) << "only the merge's own look-up";

    harness.control(QStringLiteral("seedDuplicates"), {"Later", 2, 1});
    bool done = false;
    Async::spawn([&]() -> QCoro::Task<> {
        co_await session().mergeDuplicateFolders();
        done = true;
    });
    ASSERT_TRUE(advanceUntil([&] { return done; }));
    EXPECT_TRUE(logged(QStringLiteral("merged 1 duplicate folders"))) << "two copies, one kept";
    // The merge's look-up, and one reload afterwards.
    EXPECT_EQ(callIndexes(folderList).size(), afterNone + 2);
    const auto later = std::count_if(session().folders().cbegin(), session().folders().cend(), [](const Folder &each) { return each.isLater(); });
    EXPECT_EQ(later, 1);
}

} // namespace
