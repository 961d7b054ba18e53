/*
 * Checks the folders the program keeps by name, "Later" and "Nieuwsbrieven": finding or creating
 * them, merging duplicates and waking a snoozed mail. FakeMailbox answers the bridge calls from
 * its own folders and mails, so a test can check both the calls and the mailbox they leave behind.
 * Waits run on a virtual clock, which makes the times of calls exact. Requests for the same name
 * share one creation, and a duplicate is deleted only after its mails were moved and it looked
 * empty twice.
 */
#include "FakeMailbox.h"
#include "TutaMailFixture.h"

#include "async/CancelToken.h"

namespace {

// Starts each test signed in, with a mailbox that holds only the inbox. Creating a folder needs
// the mail group from that sign-in.
class SpecialFoldersTest : public TutaMailTest {
protected:
    void SetUp() override
    {
        signIn();
        box.addFolder("in", "", "1");
    }

    // The virtual times, in seconds, of the calls with this key.
    std::vector<double> times(const QString &key) const
    {
        std::vector<double> result;
        for (const RecordingBridge::Call &call : bridge.calls()) {
            if (call.key == key)
                result.push_back(seconds(call.at));
        }
        return result;
    }

    // The size of each move in call order, taken from the list of mail ids that is the first
    // argument.
    std::vector<qsizetype> movedCounts() const
    {
        std::vector<qsizetype> result;
        for (const RecordingBridge::Call &call : bridge.calls()) {
            if (call.key == "move")
                result.push_back(call.args.at(0).toArray().size());
        }
        return result;
    }

    // Works on the bridge of the base fixture, which is destroyed after it.
    FakeMailbox box{bridge};
};

TEST_F(SpecialFoldersTest, findsAnExistingFolderWithoutCreatingIt)
{
    // Added as b, then a, yet a is found: the lowest id wins, not the order of adding. Merging
    // keeps the same one.
    box.addFolder("b", "Later");
    box.addFolder("a", "Later");
    box.addFolder("c", "Nieuwsbrieven");
    EXPECT_EQ(run(mail.laterFolder()).id, (Id{"sets", "a"}));
    EXPECT_EQ(run(mail.feedFolder()).id, (Id{"sets", "c"}));
    EXPECT_EQ(bridge.count("createFolder"), 0);
}

TEST_F(SpecialFoldersTest, concurrentRequestsShareOneCreation)
{
    // The created folder stays hidden for a while, so the creation has to keep looking for it.
    box.loadsUntilCreatedVisible = 2;
    auto first = mail.laterFolder();
    auto second = mail.laterFolder();
    const Folder a = run(std::move(first));
    const Folder b = run(std::move(second));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.name, "Later");
    EXPECT_EQ(bridge.count("createFolder"), 1);
    // The looks are 0.3 s apart. If each caller waited for the folder by itself, 0.3 and 0.6 would
    // appear twice.
    EXPECT_EQ(times("restInterface.loadRange"), (std::vector<double>{0, 0, 0.3, 0.6}));

    // The creation is over: a new request looks the folder up and finds it.
    bridge.forget();
    EXPECT_EQ(run(mail.laterFolder()), a);
    EXPECT_EQ(bridge.keys(), std::vector<std::string>{"restInterface.loadRange"});
}

TEST_F(SpecialFoldersTest, differentNamesAreCreatedIndependently)
{
    // Sharing goes by name, so a creation of "Later" under way must not answer a request for the
    // other folder.
    auto later = mail.laterFolder();
    auto feed = mail.feedFolder();
    EXPECT_EQ(run(std::move(later)).name, "Later");
    EXPECT_EQ(run(std::move(feed)).name, "Nieuwsbrieven");
    std::vector<std::string> creations;
    for (const RecordingBridge::Call &call : bridge.calls()) {
        if (call.key == "createFolder")
            creations.push_back(call.shape());
    }
    EXPECT_EQ(creations, (std::vector<std::string>{R"(createFolder ["Later","group"])", R"(createFolder ["Nieuwsbrieven","group"])"}));
}

TEST_F(SpecialFoldersTest, aFolderThatNeverShowsUpFailsAfterTenLookups)
{
    // -1 keeps the created folder hidden for good.
    box.loadsUntilCreatedVisible = -1;
    auto first = mail.laterFolder();
    auto second = mail.laterFolder();
    EXPECT_EQ(failure<TutaMail::LoginError>(std::move(first)), "Map Later kon niet gemaakt worden");
    EXPECT_EQ(failure<TutaMail::LoginError>(std::move(second)), "Map Later kon niet gemaakt worden");
    EXPECT_EQ(bridge.count("createFolder"), 1);
    // Eleven for both callers together: one look for an existing folder and ten after the
    // creation. Ten waits of 0.3 s bring the clock to 3.0.
    EXPECT_EQ(bridge.count("restInterface.loadRange"), 11);
    EXPECT_DOUBLE_EQ(seconds(clock.now()), 3.0);

    // The failed creation is gone, so the next request tries again.
    box.loadsUntilCreatedVisible = 0;
    EXPECT_EQ(run(mail.laterFolder()).name, "Later");
    EXPECT_EQ(bridge.count("createFolder"), 2);
}

TEST_F(SpecialFoldersTest, anAccountThatGoesAwayEndsItsWaits)
{
    box.loadsUntilCreatedVisible = -1;
    // A separate account, because the fixture's own one can't be destroyed in the middle of a
    // test.
    auto account = std::make_unique<TutaMail>(bridge, clock);
    bridge.answerJson("loginFacade.createSession", R"({"user": {"memberships": [{"groupType": "5", "group": "g"}]}, "credentials": {}})");
    run(account->login("a", "b"));
    auto creation = account->laterFolder();
    // Goes on until the folder is created and a wait is pending on the clock; destroying the
    // account earlier would not end a wait.
    while (bridge.count("createFolder") == 0 || clock.pendingAlarms() == 0)
        drainEvents();
    // The pending request must end with CancelledError instead of waiting forever or using the
    // destroyed account.
    account.reset();
    EXPECT_THROW(run(std::move(creation)), CancelledError);
}

TEST_F(SpecialFoldersTest, aFailedCreateCallReachesEveryWaitingCaller)
{
    bridge.fail("createFolder", "ConnectionError: offline");
    auto first = mail.feedFolder();
    auto second = mail.feedFolder();
    EXPECT_EQ(failure<TutaCallError>(std::move(first)), "createFolder: ConnectionError: offline");
    EXPECT_EQ(failure<TutaCallError>(std::move(second)), "createFolder: ConnectionError: offline");
    EXPECT_EQ(bridge.count("createFolder"), 1);
}

TEST_F(SpecialFoldersTest, creatingNeedsASignIn)
{
    // Logout removes the mail group, which createFolder takes as its second argument, so creation
    // is refused before the call.
    run(mail.logout(std::nullopt));
    EXPECT_EQ(failure<TutaMail::LoginError>(mail.laterFolder()), "Niet ingelogd");
    EXPECT_EQ(bridge.count("createFolder"), 0);
}

TEST_F(SpecialFoldersTest, mergesADuplicateInPagesAndDeletesIt)
{
    // Only b duplicates a: c differs in case, and d lies inside a instead of beside it. Both must
    // keep their mails.
    box.addFolder("a", "Later");
    box.addFolder("b", "Later");
    box.addFolder("c", "later");
    box.addFolder("d", "Later", "0", QStringLiteral("a"));
    box.addMails("b", 120);
    box.addMails("c", 3);
    box.addMails("d", 2);
    EXPECT_EQ(run(mail.mergeDuplicates({"Later", "Nieuwsbrieven"})), 1);

    // 120 mails go in pages of 50, 50 and 20, with 0.7 s between the moves.
    EXPECT_EQ(movedCounts(), (std::vector<qsizetype>{50, 50, 20}));
    EXPECT_EQ(times("move"), (std::vector<double>{0, 0.7, 1.4}));
    EXPECT_EQ(box.entryCount("a"), 120);
    EXPECT_FALSE(box.hasFolder("b"));
    EXPECT_TRUE(box.hasFolder("c") && box.hasFolder("d"));
    EXPECT_EQ(box.entryCount("c") + box.entryCount("d"), 5);
    EXPECT_EQ(bridge.calls().last().shape(), R"(deleteFolder [["sets","b"]])");
    EXPECT_EQ(bridge.count("restInterface.loadRange"), 1 + 5); // the folders once; three pages and two empty looks
}

TEST_F(SpecialFoldersTest, anEmptyDuplicateIsLookedAtTwiceThenDeleted)
{
    box.addFolder("z", "Nieuwsbrieven");
    box.addFolder("y", "Nieuwsbrieven");
    EXPECT_EQ(run(mail.mergeDuplicates({"Nieuwsbrieven"})), 1);
    EXPECT_EQ(bridge.count("move"), 0);
    EXPECT_FALSE(box.hasFolder("z"));
    EXPECT_TRUE(box.hasFolder("y"));
    // One load for the folders and two looks at the empty duplicate; nothing had to be moved.
    EXPECT_EQ(bridge.count("restInterface.loadRange"), 3);
}

TEST_F(SpecialFoldersTest, aDuplicateWithUnreadableEntriesIsKept)
{
    box.addFolder("a", "Later");
    box.addFolder("b", "Later");
    box.addMails("b", 3);
    // An entry that can't be read can't be moved either. The three readable mails go, but the
    // folder stays, since deleting it could lose the fourth, and the result counts no merge.
    box.addUnreadableEntry("b");
    EXPECT_EQ(run(mail.mergeDuplicates({"Later"})), 0);
    EXPECT_EQ(movedCounts(), std::vector<qsizetype>{3});
    EXPECT_TRUE(box.hasFolder("b"));
    EXPECT_EQ(bridge.count("deleteFolder"), 0);
}

TEST_F(SpecialFoldersTest, aDuplicateTooFullForOneRunStays)
{
    box.addFolder("a", "Later");
    box.addFolder("b", "Later");
    // One run makes at most 40 moves of 50, which is 2000 mails. The last one stays behind, so the
    // folder is not deleted.
    box.addMails("b", 2001);
    EXPECT_EQ(run(mail.mergeDuplicates({"Later"})), 0);
    EXPECT_EQ(bridge.count("move"), 40);
    EXPECT_EQ(box.entryCount("b"), 1);
    EXPECT_TRUE(box.hasFolder("b"));
}

TEST_F(SpecialFoldersTest, aCancelledMergeStopsDuringItsWait)
{
    box.addFolder("a", "Later");
    box.addFolder("b", "Later");
    // 60 mails need two pages, so there is a wait after the first move. Cancelling there must
    // prevent the second move and the deletion.
    box.addMails("b", 60);
    CancelToken token;
    auto merge = mail.mergeDuplicates({"Later"}, token);
    while (bridge.count("move") == 0)
        drainEvents();
    token.cancel();
    EXPECT_THROW(run(std::move(merge)), CancelledError);
    EXPECT_EQ(bridge.count("move"), 1);
    EXPECT_TRUE(box.hasFolder("b"));
}

TEST_F(SpecialFoldersTest, aFailedMoveEndsTheMerge)
{
    box.addFolder("a", "Later");
    box.addFolder("b", "Later");
    box.addMails("b", 3);
    // A failed move ends the merge at once with its own error, before the duplicate could be
    // deleted with mails in it.
    bridge.fail("move", "ConnectionError: offline");
    EXPECT_EQ(failure<TutaCallError>(mail.mergeDuplicates({"Later"})), "move: ConnectionError: offline");
    EXPECT_TRUE(box.hasFolder("b"));
}

TEST_F(SpecialFoldersTest, wakesASnoozedMailIntoTheInboxUnread)
{
    box.addFolder("later", "Later");
    box.addMails("later", 1);
    const Folder later{{"sets", "later"}, "Later", Folder::Kind::custom, "e-later", std::nullopt};
    const Folder inbox{{"sets", "in"}, "", Folder::Kind::inbox, "e-in", std::nullopt};
    // Three calls in a fixed order: mailInfo tells whether the mail is still in "Later", then it
    // is moved, then marked. The true passed to markRead makes it unread.
    const auto woken = run(mail.wake({"mails", "m000001"}, later, inbox));
    ASSERT_TRUE(woken);
    EXPECT_TRUE(woken->unread);
    EXPECT_EQ(bridge.shapes(), (std::vector<std::string>{
        R"(mailInfo [["mails","m000001"]])",
        R"(move [[["mails","m000001"]],["sets","in"]])",
        R"(markRead [[["mails","m000001"]],true])",
    }));
    EXPECT_EQ(box.entryCount("in"), 1);

    // Moved out of "Later" meanwhile: nothing happens.
    bridge.forget();
    EXPECT_EQ(run(mail.wake({"mails", "m000001"}, later, inbox)), std::nullopt);
    EXPECT_EQ(bridge.keys(), std::vector<std::string>{"mailInfo"});
}

TEST_F(SpecialFoldersTest, wakingWithoutASummaryChangesNothing)
{
    const Folder later{{"sets", "later"}, "Later", Folder::Kind::custom, "e-later", std::nullopt};
    // The mail is still in "Later", but the answer has no "mail" to build a summary from, so
    // waking stops before the move.
    bridge.answerJson("mailInfo", R"({"sets": [["sets", "later"]]})");
    EXPECT_EQ(run(mail.wake({"mails", "m1"}, later, later)), std::nullopt);
    EXPECT_EQ(bridge.keys(), std::vector<std::string>{"mailInfo"});
}

} // namespace
