/*
 * Checks two decisions about feed mail: whether a mail belongs in the feed, and which unread mail
 * comes next in a list. Both are kept as tables of named cases whose loops build the input through
 * the sample builders and print the case name on a failure. A new rule therefore needs a new row,
 * not a new loop.
 */
#include "Samples.h"
#include "model/Feed.h"

#include <gtest/gtest.h>

namespace {

MailSummary fromSender(const QString &sender, bool newsletter)
{
    // The sample builder gives every mail the same sender address, so it is overwritten here;
    // without that the sender sets could not tell the rows apart.
    MailSummary mail = Samples::mail({QStringLiteral("L"), sender});
    mail.senderAddress = sender;
    mail.isNewsletter = newsletter;
    return mail;
}

TEST(Feed, FolderNameIsTheNewsletterFolder)
{
    EXPECT_EQ(Feed::folderName(), Folder::newsletterName());
}

TEST(Feed, KeepInInboxWinsOverTheMarkAndAlwaysFeed)
{
    struct Case {
        const char *name;
        bool autoFile;
        QString sender;
        bool newsletter;
        bool belongs;
    };
    const Case cases[] = {
        {"plain newsletter", true, QStringLiteral("news@shop.nl"), true, true},
        {"plain mail", true, QStringLiteral("anna@example.org"), false, false},
        {"newsletter kept in inbox", true, QStringLiteral("kept@shop.nl"), true, false},
        {"always feed", true, QStringLiteral("always@shop.nl"), false, true},
        {"always feed, capitals", true, QStringLiteral("Always@Shop.NL"), false, true},
        {"in both sets", true, QStringLiteral("both@shop.nl"), true, false},
        {"member with capitals never matches", true, QStringLiteral("upper@shop.nl"), false, false},
        {"auto filing off", false, QStringLiteral("always@shop.nl"), true, false},
    };
    for (const Case &c : cases) {
        const Feed feed{c.autoFile, {QStringLiteral("kept@shop.nl"), QStringLiteral("both@shop.nl")},
            {QStringLiteral("always@shop.nl"), QStringLiteral("both@shop.nl"), QStringLiteral("Upper@shop.nl")}};
        EXPECT_EQ(feed.belongsInFeed(fromSender(c.sender, c.newsletter)), c.belongs) << c.name;
    }
}

TEST(Feed, NextUnreadWalksOnceRoundAndNeverGivesTheCurrentMail)
{
    const auto list = [](const QList<bool> &unread) {
        QList<MailSummary> mails;
        for (qsizetype i = 0; i < unread.size(); ++i) {
            MailSummary mail = Samples::mail({QStringLiteral("L"), QString::number(i)});
            mail.unread = unread[i];
            mails.append(mail);
        }
        return mails;
    };
    const auto id = [](int i) { return Id{QStringLiteral("L"), QString::number(i)}; };
    struct Case {
        const char *name;
        QList<bool> unread;
        std::optional<Id> current;
        std::optional<Id> expected;
    };
    // With five mails and current 2, the search looks at 3, 4, 0, 1. A current mail that is
    // missing from the list, such as 9 of three, starts the search at the top, as no current mail
    // does.
    const Case cases[] = {
        {"wraps round", {true, false, false, false, false}, id(2), id(0)},
        {"after the current", {true, false, false, true, false}, id(2), id(3)},
        {"only the current is unread", {false, true, false}, id(1), std::nullopt},
        {"no current", {false, true, true}, std::nullopt, id(1)},
        {"current not in the list", {false, true, true}, id(9), id(1)},
        {"empty list", {}, id(0), std::nullopt},
    };
    for (const Case &c : cases) {
        const auto next = Feed::nextUnread(c.current, list(c.unread));
        EXPECT_EQ(next ? std::optional<Id>(next->id) : std::nullopt, c.expected) << c.name;
    }
}

} // namespace
