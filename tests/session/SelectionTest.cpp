#include "SessionRoad.h"

// What happens to the selection, the previews and a parked read mark when a fresh list
// replaces the shown one, and the end of the launch measure.

namespace {

MailSummary mail(const QString &name, std::optional<QString> preview = std::nullopt)
{
    MailSummary summary;
    summary.id = Id{QStringLiteral("list"), name};
    summary.subject = name;
    summary.preview = std::move(preview);
    return summary;
}

Session::Mails mails(const QStringList &names)
{
    Session::Mails list;
    for (const QString &name : names)
        list.append(mail(name));
    return list;
}

Session::IdSet ids(const QStringList &names)
{
    Session::IdSet set;
    for (const QString &name : names)
        set.insert(Id{QStringLiteral("list"), name});
    return set;
}

struct SuccessorCase {
    const char *name;
    QStringList selected;
    QStringList fresh;
    QStringList expected;
    bool logged;
    bool notice;
    bool picked; // pickedByMavrel names the new selection
};

class SelectionTest : public SessionRoad {};

TEST_F(SelectionTest, AVanishedSelectionMovesToTheMailThatFollowedIt)
{
    const QStringList previous{"A", "B", "C", "D"};
    const SuccessorCase cases[] = {
        {"the next one", {"B"}, {"A", "C", "D"}, {"C"}, true, true, true},
        {"the next survivor", {"B"}, {"A", "D"}, {"D"}, true, true, true},
        {"the last one gone: the new last", {"D"}, {"A", "B", "C"}, {"C"}, true, true, true},
        {"one of two gone: the other stays", {"A", "B"}, {"A", "C", "D"}, {"A"}, false, false, false},
        {"both of two gone: the first one's successor", {"B", "C"}, {"A", "D"}, {"D"}, true, false, true},
        {"the list emptied", {"B"}, {}, {}, true, true, false},
        {"nothing selected", {}, {"A"}, {}, false, false, false},
        {"nothing gone", {"C"}, {"A", "C"}, {"C"}, false, false, false},
    };
    Session &session = launch();
    for (const SuccessorCase &each : cases) {
        SCOPED_TRACE(each.name);
        session.setMails(mails(previous));
        session.setSelectedMailIDs(ids(each.selected));
        session.setNotice(std::nullopt);
        session.pickedByMavrel = Id{QStringLiteral("list"), QStringLiteral("A")};
        const qsizetype before = loggedStartingWith(QStringLiteral("selected mail gone from the fresh list"));
        session.setMails(mails(each.fresh));
        session.reconcileSelection(mails(previous));
        EXPECT_EQ(session.selectedMailIDs(), ids(each.expected));
        EXPECT_EQ(loggedStartingWith(QStringLiteral("selected mail gone from the fresh list")) - before, each.logged ? 1 : 0);
        EXPECT_EQ(session.notice().has_value(), each.notice);
        if (each.notice) {
            EXPECT_EQ(session.notice()->text, QStringLiteral("Deze mail is intussen verwijderd of verplaatst"));
        }
        if (each.picked) {
            EXPECT_EQ(session.pickedByMavrel, std::optional<Id>(*ids(each.expected).begin()));
        } else if (each.logged) {
            EXPECT_EQ(session.pickedByMavrel, std::nullopt);
        }
    }
}

TEST_F(SelectionTest, AKnownPreviewIsKeptTheCachedOneFirst)
{
    Session &session = launch();
    const Folder folder{Id{"sets", "f"}, QStringLiteral("Map"), Folder::Kind::custom, QStringLiteral("entries-f"), std::nullopt};
    session.cache.store({mail("A", QStringLiteral("uit de cache")), mail("B")}, folder);
    session.setMails({mail("A", QStringLiteral("getoond")), mail("B", QStringLiteral("getoond B")), mail("C", QStringLiteral("getoond C"))});
    const Session::Mails kept = session.keepingPreviews({mail("C", QStringLiteral("vers")), mail("A"), mail("B"), mail("D")}, folder);
    ASSERT_EQ(kept.size(), 4);
    EXPECT_EQ(kept.at(0).preview, QStringLiteral("vers"));
    EXPECT_EQ(kept.at(1).preview, QStringLiteral("uit de cache"));
    EXPECT_EQ(kept.at(2).preview, QStringLiteral("getoond B"));
    EXPECT_EQ(kept.at(3).preview, std::nullopt);
}

TEST_F(SelectionTest, AParkedReadMarkIsSentOnceTheListIsFreshAndTheMailStillSelected)
{
    signIn();
    const Session::Mails shown = session().mails();
    const auto unread = std::find_if(shown.begin(), shown.end(), [](const MailSummary &each) { return each.unread; });
    ASSERT_NE(unread, shown.end());
    const auto other = std::find_if(unread + 1, shown.end(), [](const MailSummary &each) { return each.unread; });
    ASSERT_NE(other, shown.end());

    // Another mail selected meanwhile: the parked mark is dropped.
    session().readWhenFresh = unread->id;
    session().setSelectedMailIDs(Session::IdSet{other->id});
    runTask(session().loadList());
    EXPECT_EQ(session().readWhenFresh, std::nullopt);
    EXPECT_EQ(harness.callCount(QStringLiteral("markRead")), 0);

    session().setSelectedMailIDs(Session::IdSet{unread->id});
    session().readWhenFresh = unread->id;
    runTask(session().loadList());
    EXPECT_EQ(session().readWhenFresh, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return harness.callCount(QStringLiteral("markRead")) == 1; }));
    ASSERT_TRUE(session().selectedMail());
    EXPECT_FALSE(session().selectedMail()->unread);

    // The next fresh list shows it read already: nothing more is sent.
    session().readWhenFresh = unread->id;
    runTask(session().loadList());
    drainEvents();
    EXPECT_EQ(harness.callCount(QStringLiteral("markRead")), 1);
    EXPECT_FALSE(session().selectedMail()->unread);
}

TEST_F(SelectionTest, TheLaunchMeasureEndsWithTheFirstListOfEachSignIn)
{
    Session &started = launch();
    ASSERT_TRUE(harness.waitForWorker());
    ASSERT_TRUE(waitUntil([&] { return started.state() == Kind::loggedOut; }));
    started.firstListShown();
    EXPECT_EQ(loggedStartingWith(QStringLiteral("launch first list: ")), 0) << "not signed in";
    signIn();
    EXPECT_EQ(loggedStartingWith(QStringLiteral("launch first list: ")), 1);
    runTask(session().loadList());
    EXPECT_EQ(loggedStartingWith(QStringLiteral("launch first list: ")), 1);
    runTask(session().logout());
    signIn();
    EXPECT_EQ(loggedStartingWith(QStringLiteral("launch first list: ")), 2);
}

} // namespace
