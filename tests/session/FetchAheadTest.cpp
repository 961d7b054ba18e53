#include "OpeningSession.h"

// Fetch-ahead: which mails it wants, how it fetches them, and when it holds back.

namespace {

using namespace std::chrono_literals;

MailSummary row(const QString &name, bool unread = false)
{
    MailSummary mail;
    mail.id = {QStringLiteral("list"), name};
    mail.subject = name;
    mail.unread = unread;
    return mail;
}

Folder folderOf(Folder::Kind kind, const QString &entries)
{
    return Folder{{QStringLiteral("sets"), entries}, entries, kind, entries, std::nullopt};
}

QStringList names(const Session::Mails &mails)
{
    QStringList result;
    for (const MailSummary &mail : mails)
        result.append(mail.id.last());
    return result;
}

struct CandidateCase {
    const char *name;
    Folder::Kind kind;
    QStringList selected;
    bool search;
    QStringList expected;
};

// The shown list a0..a5 (a1 and a4 unread), a search showing s0 a2 s1, the Tuta inbox's cached
// c0 c1 a0 and an iCloud inbox's cached i0.
TEST(FetchAheadCandidatesTest, FollowTheSelectionTheListAndTheCachedInboxes)
{
    SessionHarness harness;
    Session &session = harness.start();
    const Session::Mails shown{row("a0"), row("a1", true), row("a2"), row("a3"), row("a4", true), row("a5")};
    const Session::Mails results{row("s0"), row("a2"), row("s1")};
    const Folder inbox = folderOf(Folder::Kind::inbox, QStringLiteral("inbox"));
    const Folder icloudInbox{ICloudMail::folderId(QStringLiteral("u@icloud.com"), QStringLiteral("INBOX")), QStringLiteral("INBOX"),
        Folder::Kind::inbox, QStringLiteral("icloud:u@icloud.com/INBOX"), std::nullopt};
    session.setFolders({inbox, folderOf(Folder::Kind::trash, QStringLiteral("trash"))});
    session.setICloudFolders({{QStringLiteral("u@icloud.com"), {icloudInbox}}});
    session.cache.store({row("c0"), row("c1"), row("a0")}, inbox);
    session.cache.store({row("i0")}, icloudInbox);
    const QStringList inboxes{"c0", "c1", "i0"};
    const QStringList unreadAndRest{"a1", "a4", "a0", "a2", "a3", "a5"};

    const CandidateCase cases[] = {
        {"drafts", Folder::Kind::draft, {"a2"}, false, {}},
        {"scheduled", Folder::Kind::scheduled, {"a2"}, false, {}},
        {"trash", Folder::Kind::trash, {"a2"}, false, QStringList{"a0", "a1", "a2", "a3", "a4"} + inboxes},
        // The cached Tuta inbox repeats a0; without neighbours it keeps its place there.
        {"spam without selection", Folder::Kind::spam, {}, false, {"c0", "c1", "a0", "i0"}},
        {"first selected", Folder::Kind::custom, {"a0"}, false, QStringList{"a0", "a1", "a2", "a4", "a3", "a5"} + inboxes},
        {"last selected", Folder::Kind::custom, {"a5"}, false, QStringList{"a3", "a4", "a5", "a1", "a0", "a2"} + inboxes},
        {"two selected", Folder::Kind::custom, {"a1", "a2"}, false, unreadAndRest + inboxes},
        {"search", Folder::Kind::custom, {"a2"}, true, QStringList{"s0", "a2", "s1", "a1", "a4", "a0", "a3", "a5"} + inboxes},
    };
    for (const CandidateCase &candidateCase : cases) {
        SCOPED_TRACE(candidateCase.name);
        session.selectFolder(folderOf(candidateCase.kind, QStringLiteral("shown")));
        session.setMails(shown);
        session.setSearchResults(candidateCase.search ? std::optional(results) : std::nullopt);
        Session::IdSet ids;
        for (const QString &name : candidateCase.selected)
            ids.insert({QStringLiteral("list"), name});
        session.setSelectedMailIDs(ids);
        EXPECT_EQ(names(session.fetchAheadCandidates()), candidateCase.expected);
    }
}

class FetchAheadTest : public OpeningSession {
protected:
    void SetUp() override
    {
        OpeningSession::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        show(folder(Folder::Kind::inbox));
        // Twelve wanted mails, and nothing cached elsewhere.
        session().setMails(session().mails().mid(0, 12));
        session().cache = MailCache();
    }

    // The mails of the first `count` detail calls so far.
    Session::Mails asked(qsizetype count) const
    {
        Session::Mails mails;
        for (const QJsonArray &args : callsOf(QStringLiteral("mailDetails")).mid(0, count)) {
            MailSummary mail;
            mail.id = args.at(0).toVariant().toStringList();
            mails.append(mail);
        }
        return mails;
    }

    qsizetype storedCount(const Session::Mails &mails) const
    {
        return std::count_if(mails.begin(), mails.end(), [&](const MailSummary &mail) { return stored(mail); });
    }

    void run()
    {
        session().scheduleFetchAhead();
        advance(300ms);
    }
};

TEST_F(FetchAheadTest, TutaMailsComeFiveAtATime)
{
    const Session::Mails wanted = session().mails();
    harness.control(QStringLiteral("delay"), {QStringLiteral("mailDetails"), 500});
    run();
    ASSERT_TRUE(waitUntil([&] { return callsOf(QStringLiteral("mailDetails")).size() >= 5; }));
    EXPECT_EQ(callsOf(QStringLiteral("mailDetails")).size(), 5);
    const Session::Mails firstChunk = asked(5);
    // The second chunk begins only when the whole first one, the delayed call too, is stored.
    ASSERT_TRUE(waitUntil([&] { return callsOf(QStringLiteral("mailDetails")).size() >= 6; }));
    EXPECT_EQ(storedCount(firstChunk), 5);
    ASSERT_TRUE(waitUntil([&] { return timed(QStringLiteral("fetch ahead 12 wanted")); }));
    EXPECT_EQ(storedCount(wanted), 12);
    for (const QJsonArray &args : callsOf(QStringLiteral("mailDetails")))
        EXPECT_EQ(args.at(1), true);
}

TEST_F(FetchAheadTest, AFailedFetchStopsItsAccountForTheRun)
{
    const Session::Mails wanted = session().mails();
    harness.control(QStringLiteral("failNext"), {QStringLiteral("mailDetails"), QStringLiteral("ConnectionError"), QStringLiteral("weg")});
    run();
    ASSERT_TRUE(waitUntil([&] { return timed(QStringLiteral("fetch ahead 12 wanted")); }));
    EXPECT_EQ(callsOf(QStringLiteral("mailDetails")).size(), 5);
    EXPECT_EQ(storedCount(wanted), 4);
    EXPECT_TRUE(logged(QStringLiteral("fetch ahead failed: mailDetails: ConnectionError: weg")));

    // The failed mail is skipped by later runs; the rest are fetched.
    const MailSummary failed = *std::find_if(wanted.begin(), wanted.end(), [&](const MailSummary &mail) { return !stored(mail); });
    harness.control(QStringLiteral("clearCalls"));
    run();
    ASSERT_TRUE(waitUntil([&] { return timed(QStringLiteral("fetch ahead 7 wanted")); }));
    EXPECT_EQ(storedCount(wanted), 11);
    EXPECT_FALSE(detailsAsked(failed));
}

// Offline or metered: the stored preview fills in, nothing is fetched ahead, no measure is taken.
// Each way on a session of its own, so the first one's return online cannot reach the second.
class FetchAheadHeldBack : public FetchAheadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FetchAheadHeldBack, FetchesNothingButFillsStoredPreviews)
{
    const bool metered = GetParam();
    const MailSummary known = session().mails().at(3);
    ASSERT_TRUE(openMail(known));
    ASSERT_TRUE(waitUntil([&] { return stored(known); }));
    session().fetchedAhead.clear(); // as in a later run, which only knows the stored copy
    Session::Mails rows = session().mails();
    rows[3].preview.reset();
    session().setMails(rows);
    harness.control(QStringLiteral("clearCalls"));
    const qsizetype linesBefore = log.lines().size();
    harness.setOnline(metered, metered);
    run();
    ASSERT_TRUE(waitUntil([&] { return session().mails().at(3).preview.has_value(); }));
    advance(1s);
    const QList<QJsonArray> asked = callsOf(QStringLiteral("mailDetails"));
    EXPECT_FALSE(std::any_of(asked.begin(), asked.end(), [](const QJsonArray &args) { return args.at(1) == true; }));
    const auto lines = log.lines().mid(linesBefore);
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const LogCapture::Line &line) { return line.text.startsWith(QLatin1String("fetch ahead ")); }));
}

INSTANTIATE_TEST_SUITE_P(MeteredOrOffline, FetchAheadHeldBack, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool> &info) { return info.param ? std::string("metered") : std::string("offline"); });

TEST_F(FetchAheadTest, ANewScheduleStopsTheRunBeforeItsNextChunk)
{
    const Session::Mails wanted = session().mails();
    harness.control(QStringLiteral("delay"), {QStringLiteral("mailDetails"), 500});
    run();
    ASSERT_TRUE(waitUntil([&] { return callsOf(QStringLiteral("mailDetails")).size() == 5; }));
    session().scheduleFetchAhead();
    const Session::Mails firstChunk = asked(5);
    ASSERT_TRUE(waitUntil([&] { return storedCount(firstChunk) == 5; }));
    drainEvents();
    EXPECT_EQ(callsOf(QStringLiteral("mailDetails")).size(), 5);

    advance(300ms);
    ASSERT_TRUE(waitUntil([&] { return timed(QStringLiteral("fetch ahead 7 wanted")); }));
    EXPECT_EQ(callsOf(QStringLiteral("mailDetails")).size(), 12);
    EXPECT_EQ(storedCount(wanted), 12);
}

} // namespace
