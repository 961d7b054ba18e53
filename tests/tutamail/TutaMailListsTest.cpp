#include "TutaMailFixture.h"

#include "support/LogCapture.h"

namespace {

using ListsTest = TutaMailTest;

const char *const tutaCategory = "nl.quorvale.mavrel.tuta";

Folder folderOf(const char *setJson)
{
    return *BridgeValue::folder(json(setJson));
}

TEST_F(ListsTest, findsTheMailSetsThroughTheMailboxAndKeepsThem)
{
    signIn();
    scriptMailSetList();
    bridge.answerJson("restInterface.loadRange", R"([
        {"_id": ["sets", "b"], "name": "Werk", "folderType": "0", "entries": "eb"},
        {"_id": ["sets", "a"], "name": "", "folderType": "1", "entries": "ea"},
        {"_id": ["sets", "x"], "name": "Label", "folderType": "8", "entries": "ex"},
        {"_id": ["sets", "y"], "folderType": "12", "entries": "ey"}])");
    const QList<Folder> folders = run(mail.folders());
    EXPECT_EQ(bridge.shapes(), (std::vector<std::string>{
        R"(restInterface.load [{"app":"tutanota","typeId":693},[null,"group"],{}])",
        R"(restInterface.load [{"app":"tutanota","typeId":125},[null,"box"],{}])",
        R"(restInterface.loadRange [{"app":"tutanota","typeId":429},"sets","------------",1000,false,{}])",
    }));
    ASSERT_EQ(folders.size(), 2); // labels are not shown, the unknown type is not read
    EXPECT_EQ(folders.at(0).kind, Folder::Kind::inbox);
    EXPECT_EQ(folders.at(1).name, "Werk");

    bridge.forget();
    run(mail.folders());
    // The kept list id is used again, not emptied by the first answer.
    EXPECT_EQ(bridge.shapes(), std::vector<std::string>{
        R"(restInterface.loadRange [{"app":"tutanota","typeId":429},"sets","------------",1000,false,{}])"});

    run(mail.logout(std::nullopt));
    signIn();
    scriptMailSetList();
    bridge.forget();
    run(mail.folders());
    EXPECT_EQ(bridge.keys(), (std::vector<std::string>{"restInterface.load", "restInterface.load", "restInterface.loadRange"}));
}

TEST_F(ListsTest, mailSetLookupFailures)
{
    const struct {
        const char *root;
        const char *mailbox;
        const char *failure;
    } cases[] = {
        {R"({"mailbox": 5})", nullptr, "Geen mailbox"},
        {"null", nullptr, "Geen mailbox"},
        {R"({"mailbox": "box"})", R"({"mailSets": "sets"})", "Geen mappen in mailbox"},
        {R"({"mailbox": "box"})", R"({"mailSets": {"mailSets": ["sets"]}})", "Geen mappen in mailbox"},
        {R"({"mailbox": "box"})", "null", "Geen mappen in mailbox"},
    };
    signIn();
    for (const auto &c : cases) {
        bridge.answerJson("restInterface.load", c.root);
        if (c.mailbox)
            bridge.answerJson("restInterface.load", c.mailbox);
        EXPECT_EQ(failure<TutaMail::LoginError>(mail.folders()), c.failure) << c.root;
    }
    // Nothing was kept: the next listing looks the list up again.
    bridge.forget();
    scriptMailSetList();
    run(mail.folders());
    EXPECT_EQ(bridge.count("restInterface.load"), 2);
}

TEST_F(ListsTest, foldersNeedASignIn)
{
    EXPECT_EQ(failure<TutaMail::LoginError>(mail.folders()), "Niet ingelogd");
    EXPECT_TRUE(bridge.calls().isEmpty());
}

TEST_F(ListsTest, aFailedLoadEndsTheListingAndKeepsTheListId)
{
    signIn();
    scriptMailSetList();
    bridge.fail("restInterface.loadRange", "ConnectionError: offline");
    EXPECT_EQ(failure<TutaCallError>(mail.folders()), "restInterface.loadRange: ConnectionError: offline");
    bridge.forget();
    run(mail.folders());
    // The kept list id is used again, not emptied by the first answer.
    EXPECT_EQ(bridge.shapes(), std::vector<std::string>{
        R"(restInterface.loadRange [{"app":"tutanota","typeId":429},"sets","------------",1000,false,{}])"});
}

TEST_F(ListsTest, readsTheNewestEntriesAndLoadsTheirMailsPerMailList)
{
    const Folder inbox = folderOf(R"({"_id": ["sets", "in"], "folderType": "1", "entries": "entries-in"})");
    bridge.answerJson("restInterface.loadRange", R"([
        {"mail": ["l1", "m3"]}, {"mail": ["l2", "m9"]}, {"mail": ["l1", "m1"]},
        {"mail": ["l1", "m2", "x"]}, {"mail": "l1"}, "junk"])");
    bridge.answerJson("restInterface.loadMultiple", R"([
        {"_id": ["l1", "m3"], "receivedDate": {"$date": 3000}, "unread": "1"},
        {"_id": ["l1", "m1"], "receivedDate": {"$date": 1000}, "listUnsubscribe": "1"}])");
    bridge.answerJson("restInterface.loadMultiple", R"([{"_id": ["l2", "m9"], "receivedDate": {"$date": 9000}}, {"_id": "bad"}])");
    LogCapture log;
    const QList<MailSummary> mails = run(mail.mails(inbox, 50));

    const std::string range = R"(restInterface.loadRange [{"app":"tutanota","typeId":1450},"entries-in",")" + std::string(340, '_')
        + R"(",50,true,{}])";
    EXPECT_EQ(bridge.shapes(), (std::vector<std::string>{
        range,
        R"(restInterface.loadMultiple [{"app":"tutanota","typeId":97},"l1",["m3","m1"],null,{}])",
        R"(restInterface.loadMultiple [{"app":"tutanota","typeId":97},"l2",["m9"],null,{}])",
    }));
    QList<Id> ids;
    for (const MailSummary &each : mails)
        ids.append(each.id);
    EXPECT_EQ(ids, (QList<Id>{{"l2", "m9"}, {"l1", "m3"}, {"l1", "m1"}}));
    EXPECT_TRUE(log.contains(tutaCategory, "mail fields: unread=string listUnsubscribe=nil"));
    EXPECT_TRUE(log.contains(tutaCategory, "mail fields: unread=nil listUnsubscribe=nil"));
    EXPECT_TRUE(log.contains(tutaCategory, "mails: 3, unread 1, newsletters 1"));
}

TEST_F(ListsTest, anEmptyFolderTakesOneCall)
{
    LogCapture log;
    bridge.answerJson("restInterface.loadRange", "[]");
    EXPECT_TRUE(run(mail.mails(folderOf(R"({"_id": ["s", "f"], "folderType": "0", "entries": "e"})"), 50)).isEmpty());
    EXPECT_EQ(bridge.keys(), std::vector<std::string>{"restInterface.loadRange"});
    EXPECT_TRUE(log.contains(tutaCategory, "mails: 0, unread 0, newsletters 0"));
}

TEST_F(ListsTest, answersThatAreNoListsAddNothing)
{
    bridge.answerJson("restInterface.loadRange", R"([{"mail": ["l1", "m1"]}])");
    bridge.answerJson("restInterface.loadMultiple", R"({"_id": ["l1", "m1"]})");
    EXPECT_TRUE(run(mail.mails(folderOf(R"({"_id": ["s", "f"], "folderType": "0", "entries": "e"})"), 5)).isEmpty());
    bridge.answerJson("restInterface.loadRange", "null");
    EXPECT_TRUE(run(mail.mails(folderOf(R"({"_id": ["s", "f"], "folderType": "0", "entries": "e"})"), 5)).isEmpty());
}

TEST_F(ListsTest, readsTheMailOfANewEntry)
{
    bridge.answerJson("restInterface.load", R"({"mail": ["l1", "m1"]})");
    bridge.answerJson("restInterface.load", R"({"_id": ["l1", "m1"], "subject": "Nieuw"})");
    const auto found = run(mail.mail({"entries", "e1"}));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->subject, "Nieuw");
    EXPECT_EQ(bridge.shapes(), (std::vector<std::string>{
        R"(restInterface.load [{"app":"tutanota","typeId":1450},["entries","e1"],{}])",
        R"(restInterface.load [{"app":"tutanota","typeId":97},["l1","m1"],{}])",
    }));

    bridge.forget();
    bridge.answerJson("restInterface.load", R"({"mail": ["l1"]})");
    EXPECT_EQ(run(mail.mail({"entries", "e2"})), std::nullopt);
    EXPECT_EQ(bridge.calls().size(), 1);

    bridge.answerJson("restInterface.load", R"({"mail": ["l1", "m1"]})");
    bridge.answerJson("restInterface.load", "null");
    EXPECT_EQ(run(mail.mail({"entries", "e3"})), std::nullopt);
}

TEST_F(ListsTest, findsTheSpecialFolderWithTheSmallestElementId)
{
    const QList<Folder> folders{
        folderOf(R"({"_id": ["s", "b"], "name": "Later", "folderType": "0", "entries": "e1"})"),
        folderOf(R"({"_id": ["s", "0"], "name": "later", "folderType": "0", "entries": "e2"})"),
        folderOf(R"({"_id": ["s", "1"], "name": "Later", "folderType": "0", "entries": "e3", "parentFolder": ["s", "p"]})"),
        folderOf(R"({"_id": ["s", "2"], "name": "Later", "folderType": "1", "entries": "e4"})"),
        folderOf(R"({"_id": ["s", "a"], "name": "Later", "folderType": "0", "entries": "e5"})"),
        folderOf(R"({"_id": ["t", "a"], "name": "Later", "folderType": "0", "entries": "e6"})"),
    };
    EXPECT_EQ(TutaMail::findFolder("Later", folders)->entries, "e5");
    EXPECT_EQ(TutaMail::findFolder("later", folders)->entries, "e2");
    EXPECT_EQ(TutaMail::findFolder("Nieuwsbrieven", folders), std::nullopt);
}

} // namespace
