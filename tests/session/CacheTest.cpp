#include "SessionRoad.h"

#include "model/BodyStore.h"

#include <QDir>

// The list cache: what a launch restores before any account answers, what a save writes, and
// the dock badge computed from the restored counters.

namespace {

using namespace std::chrono_literals;

Folder icloudInbox(const QString &user)
{
    return Folder{ICloudMail::folderId(user, QStringLiteral("INBOX")), QStringLiteral("INBOX"), Folder::Kind::inbox,
        ICloudMail::idPrefix() + user + QStringLiteral("/INBOX"), std::nullopt};
}

MailSummary icloudMail(const QString &user, quint32 uid, bool unread)
{
    MailSummary mail;
    mail.id = ICloudMail::mailId(user, QStringLiteral("INBOX"), uid);
    mail.subject = QStringLiteral("Bericht %1").arg(uid);
    mail.senderAddress = QStringLiteral("iemand@example.nl");
    mail.received = Date(800000000.0 - uid);
    mail.unread = unread;
    return mail;
}

const QString ann = QStringLiteral("ann@icloud.com");
const QString bob = QStringLiteral("bob@icloud.com");

class CacheTest : public SessionRoad {
protected:
    // A first launch that signs in and saves; then the cache is given counters of both kinds
    // and two iCloud inboxes, as a run with iCloud accounts would have left it.
    MailCache preparedCache()
    {
        signIn();
        advance(2100ms);
        inbox = tutaFolder(Folder::Kind::inbox);
        MailCache cache = readCache();
        cache.unread.insert(inbox.id.at(1), 3);
        cache.icloudFolders.insert(ann, {icloudInbox(ann)});
        cache.icloudFolders.insert(bob, {icloudInbox(bob)});
        cache.icloudUnread.insert(icloudInbox(ann).entries, 2);
        cache.icloudUnread.insert(icloudInbox(bob).entries, 0);
        cache.mails.insert(icloudInbox(ann).entries, {icloudMail(ann, 2, true), icloudMail(ann, 1, false)});
        window.reset();
        harness.stop();
        return cache;
    }

    Folder inbox;
};

TEST_F(CacheTest, ALaunchWithASavedSessionRestoresEverythingBeforeAnyAnswer)
{
    MailCache cache = preparedCache();
    const Session::Mails cached = cache.mailsFor(inbox);
    ASSERT_GE(cached.size(), 3);
    const auto read = std::find_if(cached.begin() + 1, cached.end(), [](const MailSummary &each) { return !each.unread; });
    ASSERT_NE(read, cached.end());
    cache.selectedFolder = inbox;
    cache.selectedMail = read->id;
    writeCache(cache);

    Session &restored = launch();
    EXPECT_EQ(restored.state(), Kind::starting);
    EXPECT_EQ(harness.badge->current(), QStringLiteral("5"));
    EXPECT_TRUE(logged(QStringLiteral("cache: %1 folders").arg(cache.mails.size())));
    EXPECT_EQ(restored.selectedFolder(), inbox);
    EXPECT_EQ(restored.mails(), cached);
    EXPECT_EQ(restored.selectedMailIDs(), Session::IdSet{read->id});
    EXPECT_EQ(restored.folders(), cache.folders);
    EXPECT_EQ(restored.unreadCount(inbox), 3);
    EXPECT_EQ(restored.unreadCount(Folder::unifiedInbox()), 3) << "no iCloud account is loaded, so no iCloud source";
    EXPECT_EQ(restored.icloudInboxUnread(), 2);
}

TEST_F(CacheTest, AnUnreadSelectedMailIsNotRestoredAsTheSelection)
{
    MailCache cache = preparedCache();
    const Session::Mails cached = cache.mailsFor(inbox);
    const auto unread = std::find_if(cached.begin() + 1, cached.end(), [](const MailSummary &each) { return each.unread; });
    ASSERT_NE(unread, cached.end());
    cache.selectedFolder = inbox;
    cache.selectedMail = unread->id;
    writeCache(cache);
    Session &restored = launch();
    EXPECT_EQ(restored.selectedMailIDs(), Session::IdSet{cached.first().id});
}

TEST_F(CacheTest, WithoutASavedSessionOnlyTheICloudPartReturnsAndTutaBodiesGo)
{
    MailCache cache = preparedCache();
    cache.selectedFolder = icloudInbox(ann);
    cache.selectedMail = icloudMail(ann, 1, false).id;
    writeCache(cache);
    harness.keychain().deleteSession();
    const QString tutaBodies = QDir(harness.environment.bodiesFolder())
                                   .filePath(BodyStore::relativeKey({QStringLiteral("l"), QStringLiteral("m")}).section(u'/', 0, 0));
    ASSERT_TRUE(QDir().mkpath(tutaBodies));
    QFile stale(tutaBodies + QStringLiteral("/stale.bin"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    Session &restored = launch();
    EXPECT_FALSE(restored.hasSavedSession);
    EXPECT_TRUE(restored.folders().isEmpty());
    EXPECT_TRUE(restored.unread().isEmpty());
    EXPECT_EQ(restored.selectedFolder(), icloudInbox(ann));
    EXPECT_EQ(restored.mails(), cache.mailsFor(icloudInbox(ann)));
    EXPECT_EQ(restored.selectedMailIDs(), Session::IdSet{icloudMail(ann, 1, false).id});
    EXPECT_EQ(restored.icloudUnread(), cache.icloudUnread);
    EXPECT_EQ(harness.badge->current(), QStringLiteral("2"));
    EXPECT_FALSE(restored.cache.mails.contains(inbox.entries));
    EXPECT_TRUE(logged(QStringLiteral("cache: 1 folders")));
    EXPECT_TRUE(waitUntil([&] { return !QDir(tutaBodies).exists(); }));

    // While signed out, a save keeps the iCloud part and writes no Tuta part back.
    restored.saveCache();
    const MailCache saved = readCache();
    EXPECT_TRUE(saved.folders.isEmpty());
    EXPECT_EQ(saved.mails.keys(), QList<QString>{icloudInbox(ann).entries});
}

TEST_F(CacheTest, ABurstOfCounterChangesGivesOneWriteTwoSecondsAfterTheLast)
{
    signIn();
    advance(2100ms);
    ASSERT_TRUE(QFile::remove(harness.environment.cacheFile()));
    for (int change = 0; change < 10; ++change) {
        session().updateBadge();
        advance(100ms);
    }
    advance(1800ms);
    EXPECT_FALSE(QFile::exists(harness.environment.cacheFile())) << "written too early";
    advance(200ms);
    EXPECT_TRUE(QFile::exists(harness.environment.cacheFile()));
    ASSERT_TRUE(QFile::remove(harness.environment.cacheFile()));
    advance(5000ms);
    EXPECT_FALSE(QFile::exists(harness.environment.cacheFile())) << "written twice";
    // The file is for the owner only.
    session().saveCache();
    EXPECT_EQ(QFile::permissions(harness.environment.cacheFile()) & 0x0077, 0);
}

TEST_F(CacheTest, ASaveWhileASearchShowsKeepsTheCachedList)
{
    signIn();
    const Folder shownInbox = tutaFolder(Folder::Kind::inbox);
    const Session::Mails cached = session().cache.mailsFor(shownInbox);
    ASSERT_FALSE(cached.isEmpty());
    session().setSearchResults(Session::Mails{cached.last()});
    session().setMails(Session::Mails{cached.first()});
    session().setSelectedMailIDs(Session::IdSet{cached.last().id});
    session().saveCache();
    const MailCache saved = readCache();
    EXPECT_EQ(saved.mailsFor(shownInbox), cached);
    EXPECT_EQ(saved.selectedFolder, shownInbox);
    EXPECT_EQ(saved.selectedMail, cached.last().id);
    EXPECT_EQ(saved.folders, session().folders());

    session().setSearchResults(std::nullopt);
    session().saveCache();
    EXPECT_EQ(readCache().mailsFor(shownInbox), Session::Mails{cached.first()});
}

TEST_F(CacheTest, TheBadgeCountsEveryInboxAndShowsNoZero)
{
    signIn();
    const Folder tutaInbox = tutaFolder(Folder::Kind::inbox);
    session().setUnreadCounters({{tutaInbox.id.at(1), 0}});
    session().updateBadge();
    EXPECT_EQ(harness.badge->current(), std::nullopt);

    // Local adjustments: never below 0, nothing for a counter that is not known.
    MailSummary mail = session().mails().first();
    session().adjustUnread(mail, -1, tutaInbox);
    EXPECT_EQ(session().unread().value(tutaInbox.id.at(1)), 0);
    session().adjustUnread(mail, 1, Folder::unifiedInbox());
    EXPECT_EQ(session().unread().value(tutaInbox.id.at(1)), 1);
    EXPECT_EQ(harness.badge->current(), QStringLiteral("1"));
    session().adjustUnread(mail, 1, std::nullopt);
    EXPECT_EQ(session().unread().value(tutaInbox.id.at(1)), 1);
    session().adjustUnread(icloudMail(ann, 3, true), 1, std::nullopt);
    EXPECT_TRUE(session().icloudUnread().isEmpty());
    session().setICloudFolders({{ann, {icloudInbox(ann)}}});
    session().setICloudUnread({{icloudInbox(ann).entries, 4}});
    session().adjustUnread(icloudMail(ann, 3, true), -1, std::nullopt);
    EXPECT_EQ(session().icloudUnread().value(icloudInbox(ann).entries), 3);
    EXPECT_EQ(harness.badge->current(), QStringLiteral("4"));
}

} // namespace
