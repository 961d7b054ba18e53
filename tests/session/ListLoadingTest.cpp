#include "SessionRoad.h"

#include "model/MailLink.h"

// Loading the shown folder's list: one load per folder at a time, lists of folders no longer
// shown, failures, and the selections that notifications and mail links ask for.

namespace {

using namespace std::chrono_literals;

class ListLoadingTest : public SessionRoad {
protected:
    void startLoad() { Async::spawn([this]() -> QCoro::Task<> { co_await session().loadList(); }, &session()); }

    void delayNextLoad(int milliseconds) { harness.control(QStringLiteral("delay"), {"restInterface.loadRange", milliseconds}); }

    qsizetype loadListLines() const
    {
        const auto lines = log.lines();
        return std::count_if(lines.begin(), lines.end(), [](const LogCapture::Line &line) { return line.text.startsWith(QLatin1String("load list ")); });
    }

    void select(const Id &id) { session().setSelectedMailIDs(Session::IdSet{id}); }
};

TEST_F(ListLoadingTest, RequestsDuringALoadGiveExactlyOneMoreLoad)
{
    signIn();
    const Folder inbox = tutaFolder(Folder::Kind::inbox);
    const qsizetype loads = listLoads(inbox);
    const qsizetype measured = loadListLines();
    delayNextLoad(300);
    startLoad();
    ASSERT_TRUE(waitUntil([&] { return session().loadInFlight() == inbox; }));
    runTask(session().loadList());
    runTask(session().loadList());
    EXPECT_TRUE(session().loadAgain);
    ASSERT_TRUE(waitUntil([&] { return listLoads(inbox) == loads + 2 && !session().loadInFlight(); }));
    drainEvents();
    EXPECT_EQ(listLoads(inbox), loads + 2);
    EXPECT_FALSE(session().loadAgain);
    // Every load ends its measure once.
    EXPECT_EQ(loadListLines(), measured + 2);
    EXPECT_EQ(loggedStartingWith(QStringLiteral("signpost load list")), 0);
}

TEST_F(ListLoadingTest, AListArrivingForAFolderNoLongerShownIsOnlyCached)
{
    signIn();
    const Folder sent = tutaFolder(Folder::Kind::sent);
    const Folder archive = tutaFolder(Folder::Kind::archive);
    delayNextLoad(300);
    session().selectFolder(sent);
    ASSERT_TRUE(waitUntil([&] { return listLoads(sent) == 1; }));
    delayNextLoad(2000);
    session().selectFolder(archive);
    ASSERT_TRUE(waitUntil([&] { return listLoads(archive) == 1; }));
    EXPECT_EQ(session().loadInFlight(), archive);
    ASSERT_TRUE(waitUntil([&] { return session().cache.mails.contains(sent.entries); }));
    EXPECT_EQ(session().cache.mails.value(sent.entries).size(), 5);
    EXPECT_EQ(session().loadInFlight(), archive);
    EXPECT_TRUE(session().mails().isEmpty()) << "the archive's cached list, still empty";
    EXPECT_FALSE(session().freshLists().contains(sent.entries));
    ASSERT_TRUE(settled());
    EXPECT_EQ(session().mails().size(), 4);
}

TEST_F(ListLoadingTest, AFailedLoadKeepsTheListAndSaysSoUntilTheNextSuccess)
{
    signIn();
    const Session::Mails shown = session().mails();
    harness.control(QStringLiteral("failNext"), {"restInterface.loadRange", "ConnectionError", "offline"});
    runTask(session().refresh());
    EXPECT_EQ(session().listError(), QStringLiteral("Inbox kon niet ververst worden: Geen verbinding met Tuta."));
    EXPECT_EQ(session().mails(), shown);
    EXPECT_TRUE(loggedStartingWith(QStringLiteral("mails failed: ")));
    EXPECT_TRUE(logged(QStringLiteral("load list failed")) || loggedStartingWith(QStringLiteral("load list failed")));
    runTask(session().refresh());
    EXPECT_EQ(session().listError(), std::nullopt);
}

TEST_F(ListLoadingTest, APendingSelectionMissingFromACompleteListIsDroppedWithANotice)
{
    signIn();
    const Id gone{QStringLiteral("no-list"), QStringLiteral("no-mail")};
    session().setPendingSelection(gone);
    runTask(session().loadList());
    EXPECT_EQ(session().pendingSelection(), std::nullopt);
    ASSERT_TRUE(session().notice());
    EXPECT_EQ(session().notice()->text, QStringLiteral("Deze mail bestaat niet meer"));
    EXPECT_FALSE(session().selectedMailIDs().contains(gone));

    // One that the list holds is selected.
    const Id present = session().mails().at(3).id;
    session().setPendingSelection(present);
    runTask(session().loadList());
    EXPECT_EQ(session().selectedMailIDs(), Session::IdSet{present});
    EXPECT_EQ(session().pendingSelection(), std::nullopt);
}

TEST_F(ListLoadingTest, ALinkedMailBeyondTheFirstFiftyStaysWhileItIsSelected)
{
    signIn();
    const Folder inbox = tutaFolder(Folder::Kind::inbox);
    const Session::Mails all = runTask(session().mail->mails(inbox, 100));
    ASSERT_GT(all.size(), 50);
    const MailSummary oldest = all.last();
    session().selectFolder(tutaFolder(Folder::Kind::sent));
    ASSERT_TRUE(settled());

    session().open(*MailLink::kelv(oldest.id, std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return session().selectedMailIDs() == Session::IdSet{oldest.id}; }));
    EXPECT_EQ(session().selectedFolder(), inbox);
    ASSERT_EQ(session().mails().size(), 51);
    EXPECT_EQ(session().mails().last().id, oldest.id);
    EXPECT_EQ(session().pendingMail(), std::nullopt);

    runTask(session().refresh());
    ASSERT_EQ(session().mails().size(), 51) << "kept by a refresh while selected";
    EXPECT_EQ(session().mails().last().id, oldest.id);
    EXPECT_EQ(session().cache.mailsFor(inbox).size(), 50);

    select(session().mails().first().id);
    runTask(session().refresh());
    EXPECT_EQ(session().mails().size(), 50);
    EXPECT_EQ(session().keptFromLink, std::nullopt);
}

TEST_F(ListLoadingTest, AListFetchedBeforeALogoutIsNeitherShownNorCached)
{
    signIn();
    const Folder sent = tutaFolder(Folder::Kind::sent);
    delayNextLoad(1000);
    session().selectFolder(sent);
    ASSERT_TRUE(waitUntil([&] { return listLoads(sent) == 1; }));
    runTask(session().logout());
    ASSERT_TRUE(waitUntil([&] { return !session().loadInFlight(); }));
    EXPECT_FALSE(loggedStartingWith(QStringLiteral("mails failed: "))) << "the list did arrive";
    EXPECT_TRUE(session().mails().isEmpty());
    EXPECT_FALSE(session().cache.mails.contains(sent.entries));
    advance(2100ms);
    EXPECT_FALSE(readCache().mails.contains(sent.entries));
}

TEST_F(ListLoadingTest, ByAccountKeepsTheOrderWithinEachAccount)
{
    const auto summary = [](Id id) {
        MailSummary mail;
        mail.id = std::move(id);
        return mail;
    };
    const MailSummary tutaA = summary({"l", "a"});
    const MailSummary tutaB = summary({"l", "b"});
    const MailSummary ann = summary(ICloudMail::mailId("ann@icloud.com", "INBOX", 4));
    const MailSummary bob = summary(ICloudMail::mailId("bob@icloud.com", "Archive", 9));
    const auto grouped = Session::byAccount({tutaA, ann, bob, tutaB});
    ASSERT_EQ(grouped.size(), 3);
    EXPECT_EQ(grouped.value("tuta"), (Session::Mails{tutaA, tutaB}));
    EXPECT_EQ(grouped.value("ann@icloud.com"), Session::Mails{ann});
    EXPECT_EQ(grouped.value("bob@icloud.com"), Session::Mails{bob});
}

} // namespace
