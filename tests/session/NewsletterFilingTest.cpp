#include "SessionRoad.h"

#include <QSettings>

// Filing the newsletters of a freshly loaded Tuta inbox into "Nieuwsbrieven", and the loads
// that file nothing.

namespace {

using namespace std::chrono_literals;

const QStringList letterSenders{"nieuws@fietsbond.example.nl", "info@boekhandel.example.nl", "redactie@weekbladtech.example.nl"};

class NewsletterFilingTest : public SessionRoad {
protected:
    // Writes the rules the next launch reads.
    void storeRules(bool autoFile, const QStringList &kept = {}) const
    {
        QSettings settings(harness.environment.settingsFile, QSettings::IniFormat);
        settings.setValue("feedAutoFile", autoFile);
        settings.setValue("feedKeepInInbox", kept);
    }

    void turnFilingOn() const
    {
        Feed feed = session().feed();
        feed.autoFile = true;
        session().setFeed(feed);
    }

    void loadShown()
    {
        ASSERT_TRUE(runAdvancing([this] { return session().loadList(); }));
        quiet();
    }

    Session::Mails newsletters(const Session::Mails &mails) const
    {
        Session::Mails found;
        std::copy_if(mails.begin(), mails.end(), std::back_inserter(found), [](const MailSummary &each) { return each.isNewsletter; });
        return found;
    }

    Session::Mails onServer(const Folder &folder) const { return runTask(session().mail->mails(folder, 100)); }

    qsizetype calledShim(const QString &name) const { return harness.callCount(name); }

    qsizetype feedLines() const { return loggedStartingWith(QStringLiteral("feed: filed")) + loggedStartingWith(QStringLiteral("feed filing failed")); }
};

TEST_F(NewsletterFilingTest, TheFirstFilingCreatesTheFolderReloadsTheFoldersAndMovesTheNewsletters)
{
    storeRules(false);
    signIn();
    const Folder inbox = tutaFolder(Folder::Kind::inbox);
    const Folder seeded = tutaFolder(Feed::folderName());
    runTask(session().bridge->shim(QStringLiteral("deleteFolder"), {QJsonArray::fromStringList(seeded.id)}));
    session().setFolders(runTask(session().mail->folders()));
    ASSERT_FALSE(session().hasFeedFolder());
    const Session::Mails letters = newsletters(session().mails());
    ASSERT_EQ(letters.size(), 3);

    turnFilingOn();
    harness.control(QStringLiteral("clearCalls"));
    loadShown();
    ASSERT_TRUE(waitUntil([&] { return logged(QStringLiteral("feed: filed 3 newsletters")); }));
    EXPECT_EQ(calledShim(QStringLiteral("createFolder")), 1);
    EXPECT_TRUE(session().hasFeedFolder());
    const Folder created = tutaFolder(Feed::folderName());
    EXPECT_NE(created.id, seeded.id);
    EXPECT_TRUE(newsletters(session().mails()).isEmpty());
    QStringList filed;
    for (const MailSummary &each : onServer(created))
        filed.append(each.subject);
    QStringList expected;
    for (const MailSummary &each : letters)
        expected.append(each.subject);
    EXPECT_EQ(filed, expected);
    EXPECT_TRUE(newsletters(onServer(inbox)).isEmpty());
}

class UnfiledTest;

// What a launch and a load leave behind when nothing is to be filed.
struct Unfiled {
    const char *name;
    bool autoFile;
    QStringList kept;
    // Runs after the sign-in's own inbox load.
    std::function<void(UnfiledTest &)> then;
};

void PrintTo(const Unfiled &unfiled, std::ostream *out)
{
    *out << unfiled.name;
}

class UnfiledTest : public NewsletterFilingTest, public testing::WithParamInterface<Unfiled> {
public:
    using NewsletterFilingTest::tutaFolder;
    void turnFilingOnNow() { turnFilingOn(); }

    void loadFolder(const Folder &folder)
    {
        session().selectFolder(folder);
        ASSERT_TRUE(settled());
        loadShown();
    }
};

TEST_P(UnfiledTest, MovesNothingAndLogsNothing)
{
    const Unfiled &unfiled = GetParam();
    storeRules(unfiled.autoFile, unfiled.kept);
    signIn();
    const Folder inbox = tutaFolder(Folder::Kind::inbox);
    if (unfiled.then)
        unfiled.then(*this);
    quiet();
    EXPECT_EQ(calledShim(QStringLiteral("move")), 0);
    EXPECT_EQ(feedLines(), 0);
    EXPECT_EQ(newsletters(onServer(inbox)).size(), 3);
    EXPECT_EQ(onServer(tutaFolder(Feed::folderName())).size(), 3);
}

INSTANTIATE_TEST_SUITE_P(Loads, UnfiledTest, testing::Values(
    Unfiled{"AutoFileOff", false, {}, {}},
    Unfiled{"EverySenderKeptInTheInbox", true, letterSenders, {}},
    Unfiled{"NonInboxFolders", false, {}, [](UnfiledTest &test) {
        test.turnFilingOnNow();
        test.loadFolder(test.tutaFolder(Feed::folderName()));
        test.loadFolder(test.tutaFolder(Folder::Kind::sent));
        test.loadFolder(test.tutaFolder(Folder::Kind::archive));
    }}),
    [](const testing::TestParamInfo<Unfiled> &info) { return std::string(info.param.name); });

TEST_F(NewsletterFilingTest, AFailedMoveIsLoggedAndLeavesTheList)
{
    storeRules(false);
    signIn();
    turnFilingOn();
    // Every move fails, also that of a reload the load's live updates may start.
    for (int i = 0; i < 5; ++i)
        harness.control(QStringLiteral("failNext"), {"move", "ConnectionError", "offline"});
    loadShown();
    ASSERT_TRUE(waitUntil([&] { return loggedStartingWith(QStringLiteral("feed filing failed: ")) >= 1; }));
    EXPECT_EQ(newsletters(session().mails()).size(), 3);
    EXPECT_EQ(loggedStartingWith(QStringLiteral("feed: filed")), 0);
}

TEST_F(NewsletterFilingTest, LeavingTheInboxDuringTheMoveFilesOnTheServerOnly)
{
    storeRules(false);
    signIn();
    turnFilingOn();
    harness.control(QStringLiteral("delay"), {"move", 1500});
    loadShown();
    // A reload of the inbox while the first move is delayed may file the same mails again.
    ASSERT_TRUE(waitUntil([&] { return calledShim(QStringLiteral("move")) >= 1; }));
    session().selectFolder(tutaFolder(Folder::Kind::sent));
    ASSERT_TRUE(settled());
    const Session::Mails sent = session().mails();
    ASSERT_TRUE(waitUntil([&] { return logged(QStringLiteral("feed: filed 3 newsletters")); }));
    EXPECT_EQ(session().mails(), sent);
    EXPECT_TRUE(newsletters(onServer(tutaFolder(Folder::Kind::inbox))).isEmpty());
}

} // namespace
