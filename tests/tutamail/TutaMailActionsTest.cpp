#include "TutaMailFixture.h"

namespace {

using ActionsTest = TutaMailTest;

QList<MailSummary> mailsWithIds(const QList<Id> &ids)
{
    QList<MailSummary> mails;
    for (const Id &id : ids) {
        MailSummary mail;
        mail.id = id;
        mails.append(mail);
    }
    return mails;
}

Folder folderOfKind(Folder::Kind kind)
{
    return Folder{{"sets", "f"}, "Map", kind, "entries", std::nullopt};
}

TEST_F(ActionsTest, eachActionIsOneShimCallWithAllIds)
{
    const QList<MailSummary> three = mailsWithIds({{"l", "1"}, {"l", "2"}, {"k", "1"}});
    const QList<MailSummary> twice = mailsWithIds({{"l", "1"}, {"l", "1"}});
    const struct {
        const char *name;
        std::function<QCoro::Task<>(TutaMail &)> action;
        std::string shape;
    } cases[] = {
        {"mark read", [&](TutaMail &m) { return m.setUnread(false, three); }, R"(markRead [[["l","1"],["l","2"],["k","1"]],false])"},
        {"mark unread", [&](TutaMail &m) { return m.setUnread(true, twice); }, R"(markRead [[["l","1"],["l","1"]],true])"},
        {"mark no mails", [&](TutaMail &m) { return m.setUnread(true, QList<MailSummary>()); }, R"(markRead [[],true])"},
        {"mark ids", [&](TutaMail &m) { return m.setUnread(false, QList<Id>{{"l", "9"}}); }, R"(markRead [[["l","9"]],false])"},
        {"delete from inbox", [&](TutaMail &m) { return m.delete_(three, folderOfKind(Folder::Kind::inbox)); },
            R"(trash [[["l","1"],["l","2"],["k","1"]]])"},
        {"delete from custom", [&](TutaMail &m) { return m.delete_(twice, folderOfKind(Folder::Kind::custom)); },
            R"(trash [[["l","1"],["l","1"]]])"},
        {"delete from trash", [&](TutaMail &m) { return m.delete_(twice, folderOfKind(Folder::Kind::trash)); },
            R"(deleteFinally [[["l","1"],["l","1"]],["sets","f"]])"},
        {"delete from spam", [&](TutaMail &m) { return m.delete_(three, folderOfKind(Folder::Kind::spam)); },
            R"(deleteFinally [[["l","1"],["l","2"],["k","1"]],["sets","f"]])"},
        {"archive", [&](TutaMail &m) { return m.archive(three); }, R"(archive [[["l","1"],["l","2"],["k","1"]]])"},
        {"move", [&](TutaMail &m) { return m.move(three, folderOfKind(Folder::Kind::archive)); },
            R"(move [[["l","1"],["l","2"],["k","1"]],["sets","f"]])"},
    };
    for (const auto &c : cases) {
        bridge.forget();
        run(c.action(mail));
        EXPECT_EQ(bridge.shapes(), std::vector<std::string>{c.shape}) << c.name;
    }
}

TEST_F(ActionsTest, markingNoIdsMakesNoCall)
{
    run(mail.setUnread(true, QList<Id>()));
    EXPECT_TRUE(bridge.calls().isEmpty());
}

TEST_F(ActionsTest, aFailedActionReachesTheCallerUnchanged)
{
    bridge.fail("archive", "ConnectionError: offline");
    EXPECT_EQ(failure<TutaCallError>(mail.archive(mailsWithIds({{"l", "1"}}))), "archive: ConnectionError: offline");
}

} // namespace
