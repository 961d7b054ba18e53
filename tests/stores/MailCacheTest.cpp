/*
 * Checks the mail cache from its contents in memory to the encrypted file on disk. Most tests
 * start from one filled cache, change or seal it, and compare whole caches, so that a change to an
 * unrelated part also fails. A save goes from cache to JSON to sealed bytes to file, and a load
 * goes the other way. Fixed vectors pin the byte format, because a round trip alone would still
 * pass if sealing and opening changed together.
 */
#include "Samples.h"
#include "model/MailCache.h"
#include "support/Crypto.h"
#include "support/Json.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using Samples::folder;
using Samples::mail;

const QString anna = QStringLiteral("anna@icloud.com");

// The first part of the id is the same text as the key under which filledCache stores this user's
// list.
Id icloudMail(const QString &user, int uid)
{
    return {QStringLiteral("icloud:") + user + QStringLiteral("/INBOX"), QString::number(uid)};
}

// The ids count up from 0, so a shorter result equals the head of a longer one with the same list
// name; the trimming test depends on this.
QList<MailSummary> numbered(const QString &list, int count)
{
    QList<MailSummary> mails;
    for (int i = 0; i < count; ++i)
        mails.append(mail({list, QString::number(i)}));
    return mails;
}

// A cache with a part of every kind: Tuta, unified, and two iCloud users whose names share a prefix.
MailCache filledCache()
{
    MailCache cache;
    const Folder tutaInbox = folder({QStringLiteral("f"), QStringLiteral("inbox")}, QStringLiteral("L1"), Folder::Kind::inbox);
    cache.folders = {tutaInbox};
    // The list lands under the folder's entries key, here "L1", not under the folder's id.
    cache.store(numbered(QStringLiteral("L1"), 3), tutaInbox);
    cache.mails.insert(QStringLiteral("unified:inbox"), numbered(QStringLiteral("L1"), 1));
    // An empty list under a key is a different state from an absent key, and both must survive
    // sealing and opening.
    cache.mails.insert(QStringLiteral("unified:feed"), {});
    // "a" is the start of "ab", so matching keys on "icloud:a" without the slash after the user
    // would also take the lists of "ab".
    for (const QString &user : {QStringLiteral("a"), QStringLiteral("ab")}) {
        const QString key = QStringLiteral("icloud:") + user + QStringLiteral("/INBOX");
        cache.icloudFolders.insert(user, {folder({QStringLiteral("icloud:") + user, QStringLiteral("INBOX")}, key, Folder::Kind::inbox)});
        cache.mails.insert(key, {mail(icloudMail(user, 1))});
        cache.icloudUnread.insert(key, 2);
    }
    cache.unread.insert(QStringLiteral("inbox"), 3);
    cache.selectedMail = Id{QStringLiteral("L1"), QStringLiteral("0")};
    return cache;
}

QByteArray fromHex(const char *hex)
{
    return QByteArray::fromHex(QByteArray(hex));
}

// The known-answer vector below is sealed with these same bytes, so another key here would break
// that test while the round trips still passed.
const QByteArray key = Samples::vectorKey();

TEST(MailCache, StoringKeepsTheHeadOfTheListUnderItsKeyOnly)
{
    MailCache cache;
    const Folder inbox = folder({QStringLiteral("f"), QStringLiteral("inbox")}, QStringLiteral("L1"));
    const Folder other = folder({QStringLiteral("f"), QStringLiteral("other")}, QStringLiteral("L2"));
    cache.store(numbered(QStringLiteral("L2"), 2), other);

    // 70 mails go in and the first 50 stay; the list under "L2" must not be touched.
    cache.store(numbered(QStringLiteral("L1"), 70), inbox);
    EXPECT_EQ(cache.mailsFor(inbox), numbered(QStringLiteral("L1"), 50));

    // Storing an empty list replaces the 50 mails but keeps the key. A folder that was never
    // stored also reads as empty, so only the key tells the two apart.
    cache.store({}, inbox);
    EXPECT_TRUE(cache.mails.contains(QStringLiteral("L1")));
    EXPECT_TRUE(cache.mailsFor(inbox).isEmpty());
    EXPECT_EQ(cache.mailsFor(other), numbered(QStringLiteral("L2"), 2));
    EXPECT_TRUE(cache.mailsFor(folder({QStringLiteral("f"), QStringLiteral("x")}, QStringLiteral("never"))).isEmpty());
}

TEST(MailCache, RemovingTakesTheMailsOutOfEveryListAndKeepsTheKeys)
{
    MailCache cache;
    const MailSummary shared = mail({QStringLiteral("L1"), QStringLiteral("1")});
    cache.mails.insert(QStringLiteral("L1"), {shared, mail({QStringLiteral("L1"), QStringLiteral("2")})});
    cache.mails.insert(QStringLiteral("unified:inbox"), {shared});
    MailCache unchanged = cache;

    // This id shares its second part, "1", with a stored mail but names another list, so matching
    // on that part alone would wrongly remove the mail.
    unchanged.remove({Id{QStringLiteral("L9"), QStringLiteral("1")}});
    EXPECT_EQ(unchanged, cache);

    cache.remove({shared.id});
    EXPECT_EQ(cache.mails.value(QStringLiteral("L1")), QList<MailSummary>{mail({QStringLiteral("L1"), QStringLiteral("2")})});
    EXPECT_TRUE(cache.mails.contains(QStringLiteral("unified:inbox")));
    EXPECT_TRUE(cache.mails.value(QStringLiteral("unified:inbox")).isEmpty());
}

TEST(MailCache, ForgettingTutaKeepsTheICloudPartsAndTheSelectedMail)
{
    struct Case {
        const char *name;
        std::optional<Folder> selected;
        bool selectionStays;
    };
    const Folder icloudInbox = filledCache().icloudFolders.value(QStringLiteral("a")).first();
    // Only a selected iCloud folder survives. The unified inbox is dropped although iCloud lists
    // remain, and a folder with an empty id counts as not iCloud.
    const Case cases[] = {
        {"iCloud folder", icloudInbox, true},
        {"Tuta folder", filledCache().folders.first(), false},
        {"unified inbox", Folder::unifiedInbox(), false},
        {"folder without id", folder({}, QStringLiteral("x")), false},
        {"none", std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MailCache cache = filledCache();
        cache.selectedFolder = c.selected;
        const MailCache before = cache;

        cache.forgetTuta();
        EXPECT_TRUE(cache.folders.isEmpty());
        EXPECT_TRUE(cache.unread.isEmpty());
        QStringList keys = cache.mails.keys();
        // Sorted so that the comparison does not depend on the order in which the container gives
        // its keys.
        keys.sort();
        EXPECT_EQ(keys, (QStringList{QStringLiteral("icloud:a/INBOX"), QStringLiteral("icloud:ab/INBOX")}));
        EXPECT_EQ(cache.icloudFolders, before.icloudFolders);
        EXPECT_EQ(cache.icloudUnread, before.icloudUnread);
        // The selected mail stays in every case, even where the selected folder is cleared and the
        // mail's own list is gone.
        EXPECT_EQ(cache.selectedMail, before.selectedMail);
        EXPECT_EQ(cache.selectedFolder, c.selectionStays ? c.selected : std::nullopt);
    }
}

TEST(MailCache, ForgettingOneICloudUserLeavesEveryoneElse)
{
    MailCache cache = filledCache();
    // The selection belongs to "ab", so forgetting "a" must leave it alone and forgetting "ab"
    // must clear it.
    cache.selectedFolder = cache.icloudFolders.value(QStringLiteral("ab")).first();
    MailCache expected = cache;
    expected.mails.remove(QStringLiteral("icloud:a/INBOX"));
    expected.icloudUnread.remove(QStringLiteral("icloud:a/INBOX"));
    expected.icloudFolders.remove(QStringLiteral("a"));

    cache.forgetICloud(QStringLiteral("a"));
    // Comparing the whole cache shows that nothing but the three entries of "a" has gone.
    EXPECT_EQ(cache, expected);

    cache.forgetICloud(QStringLiteral("ab"));
    EXPECT_FALSE(cache.selectedFolder);
    EXPECT_EQ(cache.folders, expected.folders);
    EXPECT_EQ(cache.unread, expected.unread);
}

TEST(MailCache, SealingUsesAFreshNonceAndOpensToAnEqualCache)
{
    const MailCache cache = filledCache();
    const QByteArray first = cache.sealed(key);
    const QByteArray second = cache.sealed(key);
    // The first 12 bytes are the nonce. AES-GCM loses its protection when a nonce is used twice
    // with one key, so two seals of the same cache must differ here.
    EXPECT_NE(first.left(12), second.left(12));
    // Nonce, ciphertext as long as the JSON, then a 16 byte tag: 100 bytes of JSON would give 128
    // sealed bytes.
    EXPECT_EQ(first.size(), 12 + Json::compact(cache.toJson()).size() + 16);
    EXPECT_EQ(MailCache::open(first, key), cache);
    EXPECT_EQ(MailCache::open(second, key), cache);
}

// Sealed by an independent AES-GCM implementation: nonce 00..0b, key 00..1f.
TEST(MailCache, OpensAKnownAnswerVector)
{
    // Only opening can be held against fixed bytes, since sealing draws a new nonce each time. A
    // failure here while the round trips pass means that caches sealed in this format are no
    // longer read the same way.
    const QByteArray sealed = fromHex(
        "000102030405060708090a0b3c20b074a981a769fe63add0cacb1109a1ecdc169659735e510987ea654b5d9e237ecf91cae328ba3dca1d82f0a5041a"
        "85300ee978ec81eb1dbb087c76978787954fe440f19d17436109864c86ec62874dee8f0d1a07361a8edfa4b705dc9be0aa913595867bb338d22d1c88"
        "130e0316de4558f0c18914b861dd3afca0bb422cc82762acd1b4bf7132c300c051b623e01ad690505b75f638c23e8512d8e8cbaffdf9ff37c5ddbf1b"
        "c907b8889ee4e2c9f8bdb900b18912d20bbe80a209a4da837f29a4957fbaf4e51524b685df28afe1855cc2410d308ac141a1aaf76f7da3d8364da6ca"
        "8744211f2635cd6dc84c017d8ae6d707f851ed872d10451ae5fe2df936ebc1edb1f8215d1bb00763e243486fbbd0e8f7fbf6ad8d024a01346980df2f"
        "4c62b72498ff9535de0d187628f891f1c5b70be061f7ed5408b91d76ada1defe3d08");
    MailCache expected;
    Folder inbox = folder({QStringLiteral("f"), QStringLiteral("inbox")}, QStringLiteral("L1"), Folder::Kind::inbox);
    // The folder builder takes the name from the id and would give "inbox", so the capital has to
    // be set by hand.
    inbox.name = QStringLiteral("Inbox");
    expected.folders = {inbox};
    MailSummary hallo = mail({QStringLiteral("L1"), QStringLiteral("m1")}, QStringLiteral("Hallo"), Date{700000000.5});
    hallo.unread = true;
    expected.store({hallo}, inbox);
    expected.unread.insert(QStringLiteral("inbox"), 3);
    expected.selectedMail = Id{QStringLiteral("L1"), QStringLiteral("m1")};

    EXPECT_EQ(MailCache::open(sealed, key), expected);
}

// NIST GCM test case 13: zero key and nonce, sixteen zero bytes.
TEST(MailCache, CryptoMatchesTheStandardVector)
{
    // Made up of 12 bytes of nonce, 16 of ciphertext and 16 of tag. This goes to the crypto layer
    // directly, so a failure here lies below the cache's JSON.
    const QByteArray sealed = fromHex("000000000000000000000000cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919");
    EXPECT_EQ(Crypto::open(sealed, QByteArray(32, '\0')), QByteArray(16, '\0'));
}

TEST(MailCache, OpeningFailsOnAnyChangedByteAWrongKeyOrBadContent)
{
    const QByteArray sealed = filledCache().sealed(key);
    // Flipping one bit at each position covers nonce, ciphertext and tag in turn. The tag check
    // must fail before any JSON is read, hence the crypto error and not the cache's own.
    for (qsizetype i = 0; i < sealed.size(); ++i) {
        QByteArray changed = sealed;
        changed[i] = char(changed[i] ^ 0x01);
        EXPECT_THROW(MailCache::open(changed, key), Crypto::Error) << "byte " << i;
    }
    QByteArray otherKey = key;
    otherKey[0] = 'x';
    EXPECT_THROW(MailCache::open(sealed, otherKey), Crypto::Error);
    // Nonce and tag alone take 28 bytes, so 27 is the longest input that is too short to be sealed
    // data.
    EXPECT_THROW(MailCache::open(sealed.left(27), key), Crypto::Error);

    // From here the content is sealed with the right key and decrypts, so the error must come from
    // reading it: a missing field, text that is not JSON, and no text at all.
    QJsonObject withoutCounts = filledCache().toJson().toObject();
    withoutCounts.remove(QStringLiteral("icloudUnread"));
    EXPECT_THROW(MailCache::open(Crypto::seal(Json::compact(withoutCounts), key), key), MailCache::Error);
    EXPECT_THROW(MailCache::open(Crypto::seal("not json", key), key), MailCache::Error);
    EXPECT_THROW(MailCache::open(Crypto::seal("", key), key), MailCache::Error);
}

TEST(MailCache, JsonLeavesOutAnAbsentSelection)
{
    MailCache cache = filledCache();
    cache.selectedMail.reset();
    // The filled cache never sets a selected folder, so with the mail reset both selections are
    // absent and neither may leave a key. QJsonObject gives its keys sorted, which fixes the order
    // of the expected list.
    const QJsonObject json = cache.toJson().toObject();
    EXPECT_EQ(json.keys(), (QStringList{QStringLiteral("folders"), QStringLiteral("icloudFolders"), QStringLiteral("icloudUnread"),
                               QStringLiteral("mails"), QStringLiteral("unread")}));
    EXPECT_EQ(MailCache::fromJson(json), cache);
    EXPECT_EQ(MailCache::fromJson(MailCache().toJson()), MailCache());
}

class MailCacheFile : public TempDirTest {};

TEST_F(MailCacheFile, SaveCreatesTheFolderAndAPrivateFileThatLoads)
{
    // The local variable hides the fixture's method of the same name even within its own
    // initializer, so the call needs "this->".
    const QString path = this->path(QStringLiteral("new/deeper/cache.bin"));
    filledCache().save(path, key);
    EXPECT_TRUE(Samples::isPrivate(path));
    EXPECT_EQ(MailCache::load(path, key), filledCache());
}

TEST_F(MailCacheFile, LoadGivesNothingForAnyBadFile)
{
    const QString path = this->path(QStringLiteral("cache.bin"));
    EXPECT_FALSE(MailCache::load(path, key)) << "missing";
    // One file too short to hold nonce and tag, one long enough but not sealed, and one properly
    // sealed with another key. Where open throws, load must return nothing.
    const QByteArray contents[] = {QByteArray(), QByteArray("garbage that is long enough to look sealed"),
        filledCache().sealed(QByteArray(32, 'k'))};
    for (const QByteArray &content : contents) {
        ASSERT_TRUE(Samples::writeAll(path, content));
        EXPECT_FALSE(MailCache::load(path, key)) << content.size() << " bytes";
    }
}

TEST_F(MailCacheFile, AFailedSaveLeavesTheOldFile)
{
    const QString path = this->path(QStringLiteral("cache.bin"));
    filledCache().save(path, key);
    const QByteArray before = Samples::readAll(path);

    // A key of 5 bytes makes sealing throw. The save passes the error on, and the file must still
    // hold the earlier bytes exactly.
    EXPECT_THROW(MailCache().save(path, QByteArray(5, 'k')), Crypto::Error);
    EXPECT_EQ(Samples::readAll(path), before);
}

} // namespace
