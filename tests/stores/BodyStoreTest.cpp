#include "Samples.h"
#include "model/BodyStore.h"
#include "support/Crypto.h"
#include "support/Files.h"
#include "support/Json.h"
#include "support/RunTask.h"
#include "support/TempDir.h"

#include <QDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {

using Samples::details;
using Samples::mail;

const QByteArray key = Samples::vectorKey();
const QString tutaFolder = QStringLiteral("a1002a6066af79b08e37db395a95d0d3a51581819b10ac64ba482b1031b76294");
const QString annaFolder = QStringLiteral("e251115d758cdb83870b352273f32ed5bb214de9f0124f0a5956bf539a12b0f0");

Id tutaId(const QString &element)
{
    return {QStringLiteral("list"), element};
}

Id annaId(const QString &uid)
{
    return {QStringLiteral("icloud:anna@icloud.com/INBOX"), uid};
}

class BodyStoreTest : public TempDirTest {
protected:
    QString root() const { return path(QStringLiteral("bodies")); }
    QString fileOf(const Id &id) const { return root() + QLatin1Char('/') + BodyStore::relativeKey(id); }

    std::unique_ptr<BodyStore> makeStore(int maxMails = BodyStore::defaultMaxMails, qint64 maxBytes = BodyStore::defaultMaxBytes)
    {
        return std::make_unique<BodyStore>(root(), key, maxMails, maxBytes, [this] {
            m_clockThread = QThread::currentThread();
            return Date{m_now.load()};
        });
    }

    // Stores a mail as written at `when` (seconds since 2001).
    void storeAt(BodyStore &store, const Id &id, double when, const QString &html = QStringLiteral("<p>Hoi</p>"))
    {
        m_now = when;
        runTask(store.store(details(html), mail(id)));
    }

    bool has(BodyStore &store, const Id &id) { return runTask(store.has(id)); }

    // A file put there by an earlier run, with the given modification date.
    void placeFile(const QString &relativeKey, const QByteArray &content, const QDateTime &modified)
    {
        const QString file = root() + QLatin1Char('/') + relativeKey;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile output(file);
        ASSERT_TRUE(output.open(QIODevice::WriteOnly));
        output.write(content);
        ASSERT_TRUE(output.flush()); // a later flush would stamp the file again
        ASSERT_TRUE(output.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    std::atomic<double> m_now{1000};
    std::atomic<QThread *> m_clockThread{nullptr};
};

TEST_F(BodyStoreTest, FilesAreNamedByAccountAndIdDigests)
{
    struct Case {
        Id id;
        QString account;
        QString relativeKey;
    };
    const Case cases[] = {
        {tutaId(QStringLiteral("mail1")), QStringLiteral("tuta"), tutaFolder + QStringLiteral("/0c30bd4e6e9e9e45037c475eca356100936bd7baa89bb98ef0c1d0d50c70ef09.bin")},
        {annaId(QStringLiteral("42")), QStringLiteral("anna@icloud.com"), annaFolder + QStringLiteral("/e418e3b59fd3d5a75597fede64f5c7e97ba333c2b253f314cac53e78de6b0d87.bin")},
        {annaId(QStringLiteral("4x2")), QStringLiteral("tuta"), {}},
        {annaId(QStringLiteral("99999999999")), QStringLiteral("tuta"), {}},
        {{QStringLiteral("icloud:anna@icloud.com/INBOX"), QStringLiteral("42"), QStringLiteral("x")}, QStringLiteral("tuta"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(BodyStore::account(c.id), c.account);
        if (!c.relativeKey.isEmpty()) {
            EXPECT_EQ(BodyStore::relativeKey(c.id), c.relativeKey);
        }
    }
    EXPECT_EQ(BodyStore::relativeKey({QStringLiteral("a\nb"), QStringLiteral("c")}), BodyStore::relativeKey({QStringLiteral("a"), QStringLiteral("b\nc")}));
}

TEST_F(BodyStoreTest, FingerprintWritesTheTimeInFixedNotation)
{
    const std::pair<double, const char *> cases[] = {
        {12, "12.0"},
        {12.25, "12.25"},
        {1700000000, "1700000000.0"},
        {1700000000.25, "1700000000.25"},
        {1700000000.123, "1700000000.123"},
        {0.1 + 1700000000, "1700000000.1"},
        {-1.5, "-1.5"},
        {0, "0.0"},
    };
    for (const auto &[seconds, text] : cases) {
        const MailSummary summary = mail(tutaId(QStringLiteral("1")), QStringLiteral("Welkom"), Date::fromSecondsSince1970(seconds));
        EXPECT_EQ(BodyStore::fingerprint(summary), QStringLiteral("Welkom\n") + QLatin1String(text));
    }
}

// Sealed by an independent AES-GCM implementation: the entry {"fingerprint": "Welkom\n1700000000.25", "details": …}.
TEST_F(BodyStoreTest, ReadsAFileWrittenByAnotherBuild)
{
    const Id id = tutaId(QStringLiteral("mail1"));
    ASSERT_TRUE(QDir().mkpath(root() + QLatin1Char('/') + tutaFolder));
    ASSERT_TRUE(Samples::writeAll(fileOf(id), QByteArray::fromHex(
        "0f0e0d0c0b0a090807060504df12d73535b0cadc9badd8314cb8b3233e03730ba034ad0a677e9ecf023a801a34baed721e6b57ac44d0588cfa605b"
        "272d7bd7391cd032c9ce7e7a864d3f2ae38e183737437588df34687dcd244d06dfb25e0eebfb26229738bf27e76822fa2b3a99aeec9929dad3e1efc7"
        "9c1bbeec9646279f5f771b07baf734508cb0e5b686eadeee614da0ea00928cf2ae481194da530f256eea0e18ee695ca573d4e7437ba7797a75550cd3"
        "0308694b963a6176beddc1b38d82a1109075e9c4242976db01ed8f10c37b469514278f8130383c90623d1b13977efffc6f8de3ec19adaaa240ffed20"
        "94d9ca500fbf7d5c04ae93b451735ac173fd5e47dba393da1f456dba4146de7d187bedb1f23177eb6637fcfe884b")));
    auto store = makeStore();

    const auto found = runTask(store->details(mail(id, QStringLiteral("Welkom"), Date::fromSecondsSince1970(1700000000.25))));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->html, QStringLiteral("<p>Hoi</p>"));
}

TEST_F(BodyStoreTest, StoresASealedPrivateFileThatReadsBack)
{
    auto store = makeStore();
    const Id id = annaId(QStringLiteral("7"));
    EXPECT_FALSE(has(*store, id));

    MailDetails stored = details(QStringLiteral("<p>Een lange brief</p>"));
    stored.to = {Address{QStringLiteral("Bob"), QStringLiteral("bob@example.org")}};
    stored.sent = Date{700000000.125};
    runTask(store->store(stored, mail(id)));

    EXPECT_TRUE(has(*store, id));
    EXPECT_TRUE(Samples::isPrivate(fileOf(id)));
    const QByteArray plaintext = Crypto::open(Samples::readAll(fileOf(id)), key);
    EXPECT_EQ(Json::parse(plaintext), QJsonValue(BodyStore::Entry{BodyStore::fingerprint(mail(id)), stored}.toJson()));
    const auto found = runTask(store->details(mail(id)));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->toJson(), stored.toJson());
}

TEST_F(BodyStoreTest, FileAndCryptoWorkRunsOffTheCallingThread)
{
    auto store = makeStore();
    storeAt(*store, tutaId(QStringLiteral("1")), 1);
    EXPECT_NE(m_clockThread.load(), nullptr);
    EXPECT_NE(m_clockThread.load(), QThread::currentThread());
}

TEST_F(BodyStoreTest, AnUnusableFileIsDeletedAndCountsAsNotStored)
{
    struct Case {
        const char *name;
        std::function<void(const QString &file)> spoil;
        MailSummary askedWith;
    };
    const Id id = tutaId(QStringLiteral("1"));
    const Case cases[] = {
        {"empty", [](const QString &file) { Samples::writeAll(file, QByteArray()); }, mail(id)},
        {"short", [](const QString &file) { Samples::writeAll(file, QByteArray(27, 'x')); }, mail(id)},
        {"garbage", [](const QString &file) { Samples::writeAll(file, QByteArray(200, 'x')); }, mail(id)},
        {"other key", [](const QString &file) { Samples::writeAll(file, Crypto::seal("{}", QByteArray(32, 'o'))); }, mail(id)},
        {"not an entry", [](const QString &file) { Samples::writeAll(file, Crypto::seal("{\"fingerprint\":1}", key)); }, mail(id)},
        {"flipped byte", [](const QString &file) {
             QByteArray bytes = Samples::readAll(file);
             bytes[20] = char(bytes[20] ^ 0x10);
             Samples::writeAll(file, bytes);
         }, mail(id)},
        {"deleted from outside", [](const QString &file) { QFile::remove(file); }, mail(id)},
        {"other subject", [](const QString &) {}, mail(id, QStringLiteral("Nieuw onderwerp"))},
        {"other received time", [](const QString &) {}, mail(id, QStringLiteral("Onderwerp"), Date{700000000.5})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        storeAt(*store, id, 1);
        c.spoil(fileOf(id));
        EXPECT_TRUE(has(*store, id));

        EXPECT_FALSE(runTask(store->details(c.askedWith)));
        EXPECT_FALSE(has(*store, id));
        EXPECT_FALSE(QFile::exists(fileOf(id)));
    }
}

TEST_F(BodyStoreTest, ANewSummaryStoresAFreshFile)
{
    auto store = makeStore();
    const Id id = tutaId(QStringLiteral("1"));
    storeAt(*store, id, 1);
    const MailSummary renamed = mail(id, QStringLiteral("Nieuw"));
    EXPECT_FALSE(runTask(store->details(renamed)));
    runTask(store->store(details(QStringLiteral("<p>nieuw</p>")), renamed));
    EXPECT_EQ(runTask(store->details(renamed))->html, QStringLiteral("<p>nieuw</p>"));
}

TEST_F(BodyStoreTest, EvictsTheOldestWriteWhenOverTheCount)
{
    auto store = makeStore(3);
    for (int i = 1; i <= 3; ++i)
        storeAt(*store, tutaId(QString::number(i)), i);
    storeAt(*store, tutaId(QStringLiteral("4")), 4);
    EXPECT_FALSE(has(*store, tutaId(QStringLiteral("1"))));
    EXPECT_FALSE(QFile::exists(fileOf(tutaId(QStringLiteral("1")))));

    // Writing an indexed mail again replaces it without growing the count.
    storeAt(*store, tutaId(QStringLiteral("2")), 5);
    for (const char *kept : {"2", "3", "4"})
        EXPECT_TRUE(has(*store, tutaId(QLatin1String(kept)))) << kept;

    // The rewrite made 2 newer than 3, so 3 is the oldest write now; reading changes no date.
    EXPECT_TRUE(runTask(store->details(mail(tutaId(QStringLiteral("3"))))));
    storeAt(*store, tutaId(QStringLiteral("5")), 6);
    EXPECT_FALSE(has(*store, tutaId(QStringLiteral("3"))));
    EXPECT_TRUE(has(*store, tutaId(QStringLiteral("2"))));
}

TEST_F(BodyStoreTest, EvictsTheOldestWritesWhenOverTheBytes)
{
    const Id probe = tutaId(QStringLiteral("0"));
    qint64 fileSize = 0;
    {
        auto sizing = makeStore();
        storeAt(*sizing, probe, 0);
        fileSize = QFileInfo(fileOf(probe)).size();
        runTask(sizing->remove({probe}));
    }
    auto store = makeStore(BodyStore::defaultMaxMails, 2 * fileSize + fileSize / 2);
    for (int i = 1; i <= 2; ++i)
        storeAt(*store, tutaId(QString::number(i)), i);
    EXPECT_TRUE(has(*store, tutaId(QStringLiteral("1"))));

    storeAt(*store, tutaId(QStringLiteral("3")), 3);
    EXPECT_FALSE(has(*store, tutaId(QStringLiteral("1"))));
    EXPECT_TRUE(has(*store, tutaId(QStringLiteral("2"))));
    EXPECT_TRUE(has(*store, tutaId(QStringLiteral("3"))));
}

TEST_F(BodyStoreTest, PreExistingFilesSortByTheirModificationDate)
{
    placeFile(tutaFolder + QStringLiteral("/old.bin"), QByteArray(100, 'o'), QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC));
    placeFile(tutaFolder + QStringLiteral("/future.bin"), QByteArray(100, 'f'), QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC));
    auto store = makeStore(2);

    storeAt(*store, tutaId(QStringLiteral("new")), Date::fromDateTime(QDateTime(QDate(2026, 12, 21), QTime(6, 0), Qt::UTC)).secondsSince2001);
    EXPECT_FALSE(QFile::exists(root() + QLatin1Char('/') + tutaFolder + QStringLiteral("/old.bin")));
    EXPECT_TRUE(QFile::exists(root() + QLatin1Char('/') + tutaFolder + QStringLiteral("/future.bin")));
    EXPECT_TRUE(has(*store, tutaId(QStringLiteral("new"))));
}

TEST_F(BodyStoreTest, AMailLargerThanTheLimitGoesAfterEveryOlderFile)
{
    placeFile(tutaFolder + QStringLiteral("/old.bin"), QByteArray(100, 'o'), QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC));
    placeFile(tutaFolder + QStringLiteral("/future.bin"), QByteArray(100, 'f'), QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC));
    auto store = makeStore(BodyStore::defaultMaxMails, 1000);
    const Id big = tutaId(QStringLiteral("big"));

    storeAt(*store, big, Date::fromDateTime(QDateTime(QDate(2026, 12, 21), QTime(6, 0), Qt::UTC)).secondsSince2001, QString(2000, QLatin1Char('x')));
    EXPECT_FALSE(has(*store, big));
    EXPECT_FALSE(QFile::exists(fileOf(big)));
    EXPECT_FALSE(QFile::exists(root() + QLatin1Char('/') + tutaFolder + QStringLiteral("/old.bin")));
    EXPECT_TRUE(QFile::exists(root() + QLatin1Char('/') + tutaFolder + QStringLiteral("/future.bin")));
}

TEST_F(BodyStoreTest, ScanIndexesEveryFileOneLevelDown)
{
    EXPECT_TRUE(BodyStore::scan(root()).isEmpty()) << "missing root";

    const QDateTime modified(QDate(2024, 5, 1), QTime(12, 0, 0, 250), Qt::UTC);
    placeFile(QStringLiteral("stray.bin"), "at the root", modified);
    placeFile(QStringLiteral("account/.hidden"), "hidden", modified);
    placeFile(QStringLiteral("account/notes.txt"), "any name", modified);
    placeFile(QStringLiteral("account/deeper/too-deep.bin"), "two levels", modified);

    const auto files = BodyStore::scan(root());
    const Date stored = Date::fromDateTime(modified);
    EXPECT_EQ(files, (QHash<QString, BodyStore::File>{
                         {QStringLiteral("account/.hidden"), {6, stored}},
                         {QStringLiteral("account/notes.txt"), {8, stored}},
                     }));
}

TEST_F(BodyStoreTest, ForgetDeletesOneAccountsFolder)
{
    auto store = makeStore();
    const Id bob = {QStringLiteral("icloud:bob@icloud.com/INBOX"), QStringLiteral("1")};
    storeAt(*store, tutaId(QStringLiteral("1")), 1);
    storeAt(*store, annaId(QStringLiteral("1")), 2);
    storeAt(*store, bob, 3);

    runTask(store->forget(QStringLiteral("nobody@icloud.com")));
    EXPECT_TRUE(has(*store, annaId(QStringLiteral("1"))));

    runTask(store->forget(QStringLiteral("anna@icloud.com")));
    EXPECT_FALSE(QDir(root() + QLatin1Char('/') + annaFolder).exists());
    EXPECT_FALSE(has(*store, annaId(QStringLiteral("1"))));
    EXPECT_TRUE(has(*store, tutaId(QStringLiteral("1"))));
    EXPECT_TRUE(has(*store, bob));
}

TEST_F(BodyStoreTest, RemoveDeletesTheFilesOfTheIds)
{
    auto store = makeStore();
    storeAt(*store, tutaId(QStringLiteral("1")), 1);
    storeAt(*store, tutaId(QStringLiteral("2")), 2);

    runTask(store->remove({tutaId(QStringLiteral("1")), tutaId(QStringLiteral("never stored"))}));
    EXPECT_FALSE(has(*store, tutaId(QStringLiteral("1"))));
    EXPECT_FALSE(QFile::exists(fileOf(tutaId(QStringLiteral("1")))));
    EXPECT_TRUE(has(*store, tutaId(QStringLiteral("2"))));
}

TEST_F(BodyStoreTest, AFailedWriteFailsTheCallAndChangesNothing)
{
    ASSERT_TRUE(Samples::writeAll(root(), "a file where the folder should be"));
    auto store = makeStore();
    EXPECT_THROW(runTask(store->store(details(), mail(tutaId(QStringLiteral("1"))))), Files::Error);
    EXPECT_FALSE(has(*store, tutaId(QStringLiteral("1"))));

    auto badKey = std::make_unique<BodyStore>(path(QStringLiteral("other")), QByteArray(3, 'k'));
    EXPECT_THROW(runTask(badKey->store(details(), mail(tutaId(QStringLiteral("1"))))), Crypto::Error);
    EXPECT_FALSE(QDir(path(QStringLiteral("other"))).exists());
}

} // namespace
