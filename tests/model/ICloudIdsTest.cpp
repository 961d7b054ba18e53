#include "icloud/ICloudMail.h"
#include "model/MailLink.h"
#include "model/MailSummary.h"

#include <gtest/gtest.h>

namespace {

const QString ann = QStringLiteral("ann");

Id id(const char *first, const char *second)
{
    return {QString::fromUtf8(first), QString::fromUtf8(second)};
}

TEST(ICloudIds, ParseSplitsAtTheFirstSlashAndChecksTheUid)
{
    using Ref = ICloudMail::MailRef;
    struct Case {
        Id id;
        std::optional<Ref> ref;
    } cases[] = {
        {id("icloud:ann/INBOX", "42"), Ref{ann, QStringLiteral("INBOX"), 42}},
        {id("icloud:ann/Lists/Work", "7"), Ref{ann, QStringLiteral("Lists/Work"), 7}},
        {id("icloud:ann/INBOX", "+9"), Ref{ann, QStringLiteral("INBOX"), 9}},
        {id("icloud:ann/INBOX", "4294967295"), Ref{ann, QStringLiteral("INBOX"), 4294967295u}},
        {id("icloud:/INBOX", "1"), Ref{QString(), QStringLiteral("INBOX"), 1}},
        {id("icloud:ann/", "1"), Ref{ann, QString(), 1}},
        {id("icloud:ann", "7"), std::nullopt},
        {id("icloud:ann/INBOX", "-1"), std::nullopt},
        {id("icloud:ann/INBOX", "4294967296"), std::nullopt},
        {id("icloud:ann/INBOX", ""), std::nullopt},
        {id("icloud:ann/INBOX", " 1"), std::nullopt},
        {id("iCloud:ann/INBOX", "1"), std::nullopt},
        {id("icloud-YW5uCklOQk9Y", "1"), std::nullopt}, // a naxo id is no iCloud id
        {id("unified", "inbox"), std::nullopt},
        {{QStringLiteral("icloud:ann/INBOX")}, std::nullopt},
        {{QStringLiteral("icloud:ann/INBOX"), QStringLiteral("1"), QStringLiteral("2")}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ICloudMail::parse(c.id), c.ref) << qPrintable(c.id.join(QLatin1Char('|')));

    const auto ref = ICloudMail::parse(id("icloud:ann/INBOX", "+9"));
    EXPECT_EQ(ICloudMail::mailId(ref->user, ref->folder, ref->uid), id("icloud:ann/INBOX", "9"));
    EXPECT_EQ(ICloudMail::folderId(ann, QStringLiteral("Sent Messages")), id("icloud:ann", "Sent Messages"));
}

TEST(ICloudIds, FolderAndMailMembershipTests)
{
    const Folder icloud{ICloudMail::folderId(ann, QStringLiteral("INBOX")), QStringLiteral("INBOX"), Folder::Kind::inbox, QStringLiteral("icloud:ann/INBOX"), std::nullopt};
    EXPECT_TRUE(icloud.isICloud());
    EXPECT_EQ(icloud.icloudUser(), ann);
    EXPECT_FALSE(Folder::unifiedInbox().isICloud());
    EXPECT_FALSE(Folder::unifiedInbox().icloudUser());
    Folder naxo = icloud;
    naxo.id = id("icloud-abc", "1");
    EXPECT_FALSE(naxo.isICloud());
    Folder empty = icloud;
    empty.id = {};
    EXPECT_FALSE(empty.isICloud());

    MailSummary mail{id("icloud:ann/INBOX", "5"), {}, {}, {}, Date{}, false};
    EXPECT_TRUE(mail.isICloud());
    mail.id = id("icloud:ann", "5"); // the prefix alone is not enough
    EXPECT_FALSE(mail.isICloud());
}

TEST(ICloudIds, NaxoIdsRoundTripForEveryUserAndFolder)
{
    for (const char *folder : {"INBOX", "Lists/Work", "Één/∂", "a\nb"}) {
        const Id mail = ICloudMail::mailId(QStringLiteral("ann@icloud.com"), QString::fromUtf8(folder), 77);
        const auto naxo = ICloudMail::naxoId(mail);
        ASSERT_TRUE(naxo) << folder;
        EXPECT_TRUE(naxo->first().startsWith(QStringLiteral("icloud-")));
        EXPECT_EQ(ICloudMail::fromNaxoId(*naxo), mail) << folder;
    }
    EXPECT_EQ(ICloudMail::naxoId(id("icloud:ann/INBOX", "+3")), (Id{QStringLiteral("icloud-") + MailLink::base64url(QStringLiteral("ann\nINBOX")), QStringLiteral("3")}));
    EXPECT_FALSE(ICloudMail::naxoId(id("tuta", "mail")));
}

TEST(ICloudIds, MalformedNaxoIdsGiveNothing)
{
    const auto naxo = [](const QString &text, const char *uid) {
        return Id{QStringLiteral("icloud-") + MailLink::base64url(text), QString::fromUtf8(uid)};
    };
    EXPECT_FALSE(ICloudMail::fromNaxoId(naxo(QStringLiteral("annINBOX"), "1")));  // no line feed
    EXPECT_FALSE(ICloudMail::fromNaxoId(naxo(QStringLiteral("ann\n"), "1")));     // no folder
    EXPECT_FALSE(ICloudMail::fromNaxoId(naxo(QStringLiteral("ann\nINBOX"), "x"))); // bad UID
    EXPECT_FALSE(ICloudMail::fromNaxoId(Id{QStringLiteral("icloud-***"), QStringLiteral("1")}));
    EXPECT_FALSE(ICloudMail::fromNaxoId(Id{QStringLiteral("icloud:") + MailLink::base64url(QStringLiteral("a\nb")), QStringLiteral("1")}));
    // Leading line feeds are skipped before the user.
    EXPECT_EQ(ICloudMail::fromNaxoId(naxo(QStringLiteral("\n\nann\nINBOX"), "1")), id("icloud:ann/INBOX", "1"));
}

TEST(ICloudIds, AttachmentRefsSplitAtTheLastSlash)
{
    EXPECT_EQ(ICloudMail::attachmentRef(id("icloud:ann/Lists/Work/7", "2")), (ICloudMail::AttachmentRef{id("icloud:ann/Lists/Work", "7"), 2}));
    EXPECT_EQ(ICloudMail::attachmentRef(id("icloud:ann/INBOX/7", "-1")), (ICloudMail::AttachmentRef{id("icloud:ann/INBOX", "7"), -1}));
    EXPECT_FALSE(ICloudMail::attachmentRef(id("icloud:ann/INBOX/x", "2")));
    EXPECT_FALSE(ICloudMail::attachmentRef(id("icloud:ann/INBOX/7", "two")));
    EXPECT_FALSE(ICloudMail::attachmentRef(id("nothing", "2")));
}

TEST(ICloudIds, GroupByFolderKeepsInputOrder)
{
    const ICloudMail::MailRef a{ann, QStringLiteral("INBOX"), 3}, b{ann, QStringLiteral("Work"), 1}, c{ann, QStringLiteral("INBOX"), 2};
    const auto groups = ICloudMail::groupByFolder({a, b, c});
    EXPECT_EQ(groups.size(), 2);
    EXPECT_EQ(groups.value(QStringLiteral("INBOX")), (QList<ICloudMail::MailRef>{a, c}));
}

IMAPFolder listed(const char *name, std::optional<const char *> specialUse = std::nullopt, bool selectable = true)
{
    return IMAPFolder{QString::fromUtf8(name), QStringLiteral("/"), specialUse ? std::optional(QString::fromUtf8(*specialUse)) : std::nullopt, selectable};
}

QList<std::pair<QString, Folder::Kind>> kinds(const QList<Folder> &folders)
{
    QList<std::pair<QString, Folder::Kind>> result;
    for (const Folder &f : folders)
        result.append({f.name, f.kind});
    return result;
}

TEST(ICloudFolders, MapsTheServersListToFoldersOfTheAccount)
{
    using K = Folder::Kind;
    const QList<Folder> folders = ICloudMail::buildFolders({listed("INBOX"), listed("Sent Messages", "\\sent"), listed("Deleted Messages", "\\trash"),
                                                               listed("Junk", "\\junk"), listed("Drafts", "\\drafts"), listed("Archive", "\\archive"),
                                                               listed("All Mail", "\\all"), listed("Starred", "\\flagged"), listed("Hidden", std::nullopt, false)},
        ann);
    EXPECT_EQ(kinds(folders), (QList<std::pair<QString, K>>{{QStringLiteral("INBOX"), K::inbox}, {QStringLiteral("Sent Messages"), K::sent},
                                  {QStringLiteral("Deleted Messages"), K::trash}, {QStringLiteral("Junk"), K::spam}, {QStringLiteral("Drafts"), K::draft},
                                  {QStringLiteral("Archive"), K::archive}}));
    EXPECT_EQ(folders[1].id, id("icloud:ann", "Sent Messages"));
    EXPECT_EQ(folders[1].entries, QStringLiteral("icloud:ann/Sent Messages"));
    EXPECT_FALSE(folders[1].parent);
}

TEST(ICloudFolders, AnInboxInAnyCaseGetsTheIdElementINBOX)
{
    const auto inbox = ICloudMail::folder(listed("inbox"), ann);
    ASSERT_TRUE(inbox);
    EXPECT_EQ(inbox->id, id("icloud:ann", "INBOX"));
    EXPECT_EQ(inbox->name, QStringLiteral("inbox"));
    EXPECT_EQ(inbox->entries, QStringLiteral("icloud:ann/inbox"));
    EXPECT_EQ(inbox->kind, Folder::Kind::inbox);
}

TEST(ICloudFolders, LeavesExactlyOneArchive)
{
    using K = Folder::Kind;
    struct Case {
        QList<IMAPFolder> listed;
        QList<std::pair<QString, K>> expected;
    } cases[] = {
        {{listed("Archief"), listed("Archive")}, {{QStringLiteral("Archief"), K::custom}, {QStringLiteral("Archive"), K::archive}}},
        {{listed("Archive"), listed("Archief")}, {{QStringLiteral("Archive"), K::archive}, {QStringLiteral("Archief"), K::custom}}},
        {{listed("Archived"), listed("Old archive")}, {{QStringLiteral("Archived"), K::archive}, {QStringLiteral("Old archive"), K::custom}}},
        {{listed("archive"), listed("ARCHIVE")}, {{QStringLiteral("archive"), K::archive}, {QStringLiteral("ARCHIVE"), K::custom}}},
        {{listed("Archive"), listed("Stored", "\\archive")}, {{QStringLiteral("Archive"), K::custom}, {QStringLiteral("Stored"), K::archive}}},
        {{listed("Stored", "\\archive"), listed("Kept", "\\archive")}, {{QStringLiteral("Stored"), K::archive}, {QStringLiteral("Kept"), K::custom}}},
        {{listed("Archief")}, {{QStringLiteral("Archief"), K::archive}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kinds(ICloudMail::buildFolders(c.listed, ann)), c.expected) << qPrintable(c.listed.first().name);
}

TEST(MailLink, Base64UrlWithoutPaddingAndItsStrictInverse)
{
    EXPECT_EQ(MailLink::base64url(QStringLiteral("<a?b>")), QStringLiteral("PGE_Yj4"));
    for (const QString &text : {QString(), QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("abc"), QString::fromUtf8("mail-ïd@x.nl"), QStringLiteral("~~~>>>???")})
        EXPECT_EQ(MailLink::unbase64url(MailLink::base64url(text)), text);
    EXPECT_FALSE(MailLink::unbase64url(QStringLiteral("a")));     // one character never decodes
    EXPECT_FALSE(MailLink::unbase64url(QStringLiteral("_w")));    // 0xFF is not UTF-8
    EXPECT_FALSE(MailLink::unbase64url(QStringLiteral("ab$d")));
    EXPECT_FALSE(MailLink::unbase64url(QStringLiteral("é")));
}

} // namespace
