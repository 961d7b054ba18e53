#include "QtPrinters.h"
#include "icloud/ICloudMail.h"
#include "model/MailLink.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

const Id tutaId{QStringLiteral("Lb-1_x"), QStringLiteral("Mc2-y_")};

TEST(MailLink, TutaLinksCarryTheMessageIdOnlyWhenThereIsOne)
{
    EXPECT_EQ(MailLink::kelv(tutaId, std::nullopt), QUrl(QStringLiteral("kelv://mavrel/mail/Lb-1_x/Mc2-y_")));
    // An empty message id counts as absent, so no bare m= is added.
    EXPECT_EQ(MailLink::kelv(tutaId, QString()), QUrl(QStringLiteral("kelv://mavrel/mail/Lb-1_x/Mc2-y_")));
    const auto withMessageId = MailLink::kelv(tutaId, QStringLiteral("<abc@x>"));
    ASSERT_TRUE(withMessageId);
    EXPECT_EQ(withMessageId->query(), QStringLiteral("m=") + MailLink::base64url(QStringLiteral("<abc@x>")));
    // A link needs both id parts; with one there is nothing to build.
    EXPECT_FALSE(MailLink::kelv({QStringLiteral("only")}, std::nullopt));
}

TEST(MailLink, ReadsTutaLinksOfBothForms)
{
    struct Case {
        const char *link;
        std::optional<Id> id;
    };
    const Case cases[] = {
        {"kelv://mavrel/mail/Lb-1_x/Mc2-y_", tutaId},
        {"kelv://mavrel/mail/Lb-1_x/Mc2-y_?m=YWJj", tutaId},
        {"mavrel://mail/Lb-1_x/Mc2-y_", tutaId},
        {"kelv://mavrel//mail//Lb-1_x//Mc2-y_/", tutaId},
        {"kelv://mavrel/mail/a.b/c", std::nullopt},
        {"kelv://mavrel/mail/%C3%A4/c", std::nullopt},
        {"kelv://mavrel/mail/a/b/c", std::nullopt},
        {"kelv://mavrel/mail/a", std::nullopt},
        {"kelv://mavrel/mail", std::nullopt},
        {"kelv://mavrel/", std::nullopt},
        {"kelv://mavrel/post/a/b", std::nullopt},
        {"kelv://mavrel/mail/icloud/5", std::nullopt},
        {"kelv://other/mail/a/b", std::nullopt},
        {"kelv:/mail/a/b", std::nullopt},
        {"mavrel://mavrel/mail/a/b", std::nullopt},
        {"https://mavrel/mail/a/b", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MailLink::mailId(QUrl(QString::fromUtf8(c.link))), c.id) << c.link;
}

TEST(MailLink, ICloudLinksRoundTripUnusualFolderNames)
{
    const QString user = QStringLiteral("an+na@icloud.com");
    // Each special character would break a link if written raw: & ends a query item, # starts the
    // fragment, %41 would decode to A, and the plus in the user could turn into a space. A null
    // folder must survive as well.
    const QString folders[] = {QStringLiteral("INBOX"), QStringLiteral("Verzonden &AOk- = #1 %41"), QStringLiteral("Werk/Project ?"), QString()};
    for (const QString &folder : folders) {
        const auto link = MailLink::kelvICloud(ICloudMail::mailId(user, folder, 4294967295u), QStringLiteral("<id@icloud.com>"));
        ASSERT_TRUE(link) << folder.toStdString();
        EXPECT_TRUE(link->toString().startsWith(QStringLiteral("kelv://mavrel/mail/icloud/4294967295?")));
        EXPECT_EQ(MailLink::icloudTarget(*link), (MailLink::ICloudTarget{user, folder, 4294967295u, QStringLiteral("<id@icloud.com>")}));
        EXPECT_FALSE(MailLink::mailId(*link));
    }
    const auto withoutMessageId = MailLink::kelvICloud(ICloudMail::mailId(user, QStringLiteral("INBOX"), 7), std::nullopt);
    ASSERT_TRUE(withoutMessageId);
    EXPECT_FALSE(QUrlQuery(*withoutMessageId).hasQueryItem(QStringLiteral("m")));
    // An id that was not made by ICloudMail::mailId is refused.
    EXPECT_FALSE(MailLink::kelvICloud(tutaId, std::nullopt));
}

TEST(MailLink, ReadsICloudTargets)
{
    struct Case {
        const char *link;
        std::optional<MailLink::ICloudTarget> target;
    };
    // An empty f= is a folder with an empty name, but f without an equals sign counts as missing.
    // Of two f items the first wins, and u must contain an @. The number must fit 32 bits:
    // 4294967296 is one too many, while +12 reads as 12.
    const Case cases[] = {
        {"kelv://mavrel/mail/icloud/12?u=a@b.nl&f=INBOX", MailLink::ICloudTarget{QStringLiteral("a@b.nl"), QStringLiteral("INBOX"), 12, std::nullopt}},
        {"mavrel://mail/icloud/+12?u=a@b.nl&f=", MailLink::ICloudTarget{QStringLiteral("a@b.nl"), QString(), 12, std::nullopt}},
        {"kelv://mavrel/mail/icloud/12?u=a@b.nl&f=X&m=YWJj", MailLink::ICloudTarget{QStringLiteral("a@b.nl"), QStringLiteral("X"), 12, QStringLiteral("abc")}},
        {"kelv://mavrel/mail/icloud/12?u=a@b.nl&f=X&m=***", MailLink::ICloudTarget{QStringLiteral("a@b.nl"), QStringLiteral("X"), 12, std::nullopt}},
        {"kelv://mavrel/mail/icloud/12?u=a@b.nl&f=X&f=Y", MailLink::ICloudTarget{QStringLiteral("a@b.nl"), QStringLiteral("X"), 12, std::nullopt}},
        {"kelv://mavrel/mail/icloud/12?u=ab.nl&f=INBOX", std::nullopt},
        {"kelv://mavrel/mail/icloud/12?u=a@b.nl", std::nullopt},
        {"kelv://mavrel/mail/icloud/12?u=a@b.nl&f", std::nullopt},
        {"kelv://mavrel/mail/icloud/4294967296?u=a@b.nl&f=INBOX", std::nullopt},
        {"kelv://mavrel/mail/icloud/-1?u=a@b.nl&f=INBOX", std::nullopt},
        {"kelv://mavrel/mail/icloud/?u=a@b.nl&f=INBOX", std::nullopt},
        {"kelv://mavrel/mail/icloud/1/2?u=a@b.nl&f=INBOX", std::nullopt},
        {"kelv://mavrel/mail/a/12?u=a@b.nl&f=INBOX", std::nullopt},
        {"kelv://elders/mail/icloud/12?u=a@b.nl&f=INBOX", std::nullopt},
        {"https://mavrel/mail/icloud/12?u=a@b.nl&f=INBOX", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MailLink::icloudTarget(QUrl(QString::fromUtf8(c.link))), c.target) << c.link;
}

TEST(MailLink, MarkdownTitleHasNoBrackets)
{
    const QUrl link(QStringLiteral("kelv://mavrel/mail/a/b"));
    // A ] in the subject could end the Markdown link text early, so square brackets become round
    // ones. An empty subject gets a placeholder, since the link would otherwise have no text to
    // click.
    EXPECT_EQ(MailLink::markdown(QStringLiteral("[Actie] Korting"), link), QStringLiteral("[(Actie) Korting](kelv://mavrel/mail/a/b)"));
    EXPECT_EQ(MailLink::markdown(QString(), link), QStringLiteral("[(geen onderwerp)](kelv://mavrel/mail/a/b)"));
}

TEST(MailLink, Base64url)
{
    EXPECT_EQ(MailLink::base64url(QStringLiteral("abc")), QStringLiteral("YWJj"));
    // Padding is left out: 2 bytes give 3 characters, without the = that standard base64 adds.
    EXPECT_EQ(MailLink::base64url(QStringLiteral("ab")), QStringLiteral("YWI"));
    // The text is 5 bytes in UTF-8 and gives 7 characters, with _ where standard base64 has a
    // slash.
    EXPECT_EQ(MailLink::base64url(QStringLiteral("\u00ff\u00fe?")), QStringLiteral("w7_Dvj8"));
    EXPECT_EQ(MailLink::unbase64url(QStringLiteral("YWI")), QStringLiteral("ab"));
    EXPECT_EQ(MailLink::unbase64url(QStringLiteral("w7_Dvj8")), QStringLiteral("\u00ff\u00fe?"));
    // Five characters leave one over after a group of four, and its 6 bits cannot fill a byte.
    EXPECT_EQ(MailLink::unbase64url(QStringLiteral("YWJjZ")), std::nullopt);
    EXPECT_EQ(MailLink::unbase64url(QStringLiteral("/w")), std::nullopt); // the byte FF is not UTF-8
    EXPECT_EQ(MailLink::unbase64url(QStringLiteral("YW\u00e9")), std::nullopt);
}

} // namespace
