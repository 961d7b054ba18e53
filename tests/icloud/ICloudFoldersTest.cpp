#include "DovecotAccount.h"

namespace {

using Kind = Folder::Kind;

class ICloudFolders : public DovecotAccount {
protected:
    QStringList listedNames() const
    {
        const auto client = otherSession();
        QStringList names;
        for (const IMAPFolder &listed : runTask(client->folders()))
            names.append(listed.name);
        return names;
    }
};

} // namespace

TEST_F(ICloudFolders, FoldersMapTheServerList)
{
    const auto folders = runTask(account()->folders());
    QList<std::pair<QString, Kind>> seen;
    for (const Folder &folder : folders)
        seen.append({folder.name, folder.kind});
    const QList<std::pair<QString, Kind>> expected{{"INBOX", Kind::inbox}, {"Sent Messages", Kind::sent}, {"Deleted Messages", Kind::trash},
                                                   {"Archive", Kind::archive}, {"Junk", Kind::spam}, {"Drafts", Kind::draft}};
    EXPECT_EQ(QSet(seen.begin(), seen.end()), QSet(expected.begin(), expected.end()));
    const auto inbox = std::find_if(folders.begin(), folders.end(), [](const Folder &f) { return f.kind == Kind::inbox; });
    ASSERT_NE(inbox, folders.end());
    EXPECT_EQ(inbox->id, ICloudMail::folderId(user(), QStringLiteral("INBOX")));
}

TEST_F(ICloudFolders, OwnFolderCreatesOnlyWhenMissing)
{
    const auto mail = account();
    for (const QString &name : {QStringLiteral("Later"), QStringLiteral("Beëindigd/Oud")}) {
        const Folder created = runTask(mail->ownFolder(name));
        EXPECT_EQ(created.name, name);
        EXPECT_EQ(created.kind, Kind::custom);
        EXPECT_EQ(created.id, ICloudMail::folderId(user(), name));
        EXPECT_EQ(created.entries, ICloudMail::idPrefix() + user() + u'/' + name);
        EXPECT_EQ(runTask(mail->ownFolder(name)), created); // found the second time, not created again
        EXPECT_EQ(listedNames().count(name), 1);
    }
}

TEST_F(ICloudFolders, ArchiveFolderPrefersTheMarkedOne)
{
    const auto mail = account();
    const Folder archief{ICloudMail::folderId(user(), QStringLiteral("Archief")), QStringLiteral("Archief"), Kind::archive,
                         ICloudMail::idPrefix() + user() + QStringLiteral("/Archief"), std::nullopt};
    const Folder chosen = runTask(mail->archiveFolder({archief}));
    EXPECT_EQ(chosen.name, u"Archive");
    EXPECT_EQ(chosen.kind, Kind::archive);
    EXPECT_FALSE(listedNames().contains(u"Archief"_qs));
}

TEST_F(ICloudFolders, UnreadCountsOfShownKinds)
{
    seed(QStringLiteral("INBOX"), plainMail(QStringLiteral("een"), QStringLiteral("<1@x>")));
    seed(QStringLiteral("INBOX"), plainMail(QStringLiteral("twee"), QStringLiteral("<2@x>")));
    seed(QStringLiteral("INBOX"), plainMail(QStringLiteral("gelezen"), QStringLiteral("<3@x>")), QStringLiteral("(\\Seen)"));
    seed(QStringLiteral("Junk"), plainMail(QStringLiteral("spam"), QStringLiteral("<4@x>")));
    seed(QStringLiteral("Sent Messages"), plainMail(QStringLiteral("verstuurd"), QStringLiteral("<5@x>")));
    const auto mail = account();
    const auto folders = runTask(mail->folders());
    const auto counts = runTask(mail->unreadCounts(folders));
    const auto entries = [&](const QString &name) { return ICloudMail::idPrefix() + user() + u'/' + name; };
    const QHash<QString, qint64> expected{{entries("INBOX"), 2}, {entries("Junk"), 1}, {entries("Archive"), 0}};
    EXPECT_EQ(counts, expected);
    EXPECT_TRUE(runTask(mail->unreadCounts({})).isEmpty());
}

TEST_F(ICloudFolders, UnreadCountOfTheSelectedInboxIsCurrent)
{
    seed(QStringLiteral("INBOX"), plainMail(QStringLiteral("een"), QStringLiteral("<1@x>")));
    const auto mail = account();
    const QList<Folder> shown{inbox()};
    const QString entries = inbox().entries;
    runTask(mail->mails(inbox(), 10)); // leaves INBOX selected on the account's connection
    EXPECT_EQ(runTask(mail->unreadCounts(shown)).value(entries), 1);

    seed(QStringLiteral("INBOX"), plainMail(QStringLiteral("twee"), QStringLiteral("<2@x>")));
    EXPECT_EQ(runTask(mail->unreadCounts(shown)).value(entries), 2);

    const auto other = otherSession();
    runTask(other->select(QStringLiteral("INBOX")));
    runTask(other->setSeen(true, runTask(other->search(QStringLiteral("<1@x>")))));
    runTask(other->logout());
    EXPECT_EQ(runTask(mail->unreadCounts(shown)).value(entries), 1);
}
