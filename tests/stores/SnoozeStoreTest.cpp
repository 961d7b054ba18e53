/*
 * Checks the list of snoozed mails and the JSON file behind it. A store loads its file when it is
 * built and writes the list out on each snooze or removal, so the tests compare the entries in
 * memory with what the file holds. Damaged files, failed writes and a store without a file are
 * covered too: the list must keep working in all three. Where a problem should be logged, the
 * capture is set up before the call that logs it.
 */
#include "Samples.h"
#include "model/SnoozeStore.h"
#include "support/Json.h"
#include "support/LogCapture.h"
#include "support/Logging.h"
#include "support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

const Id first = {QStringLiteral("later"), QStringLiteral("1")};
const Id second = {QStringLiteral("later"), QStringLiteral("2")};

// Reads the file without going through a store. Unreadable content gives an empty list, so a match
// proves something only when entries are expected.
QList<SnoozeStore::Entry> entriesIn(const QString &file)
{
    const auto json = Json::parse(Samples::readAll(file));
    return json ? Json::readList<SnoozeStore::Entry>(*json).value_or(QList<SnoozeStore::Entry>()) : QList<SnoozeStore::Entry>();
}

class SnoozeStoreTest : public TempDirTest {
protected:
    // The subfolder does not exist at the start, so a first write has to create it.
    QString file() const { return path(QStringLiteral("Mavrel/snooze.json")); }
};

TEST_F(SnoozeStoreTest, FolderNameIsTheLaterFolder)
{
    EXPECT_EQ(SnoozeStore::folderName(), Folder::laterName());
}

TEST_F(SnoozeStoreTest, WritesAPlainJsonArrayThatReadsBack)
{
    SnoozeStore store(file());
    store.snooze(first, Date{700000000.5}, QStringLiteral("<a@b>"));
    store.snooze(second, Date{700000100});

    const auto json = Json::parse(Samples::readAll(file()));
    ASSERT_TRUE(json && json->isArray());
    // An entry without a message id leaves the key out instead of writing null. Dates are plain
    // numbers and keep their fraction.
    EXPECT_EQ(*json, QJsonValue(QJsonArray{
                         QJsonObject{{"mailId", QJsonArray{"later", "1"}}, {"until", 700000000.5}, {"messageId", "<a@b>"}},
                         QJsonObject{{"mailId", QJsonArray{"later", "2"}}, {"until", 700000100.0}},
                     }));
    EXPECT_EQ(SnoozeStore(file()).entries, store.entries);
}

TEST_F(SnoozeStoreTest, SnoozingAgainReplacesTheEntryAtTheEnd)
{
    SnoozeStore store(file());
    store.snooze(first, Date{10}, QStringLiteral("<old>"));
    store.snooze(second, Date{20});
    // The new entry replaces the old one completely: it moves to the end, and "<old>" is not
    // carried over although no message id is given this time.
    store.snooze(first, Date{30});
    EXPECT_EQ(store.entries, (QList<SnoozeStore::Entry>{{second, Date{20}, std::nullopt}, {first, Date{30}, std::nullopt}}));
    EXPECT_EQ(entriesIn(file()), store.entries);
}

TEST_F(SnoozeStoreTest, DueIsInclusiveAndSortedAndNextIsTheEarliest)
{
    SnoozeStore store(file());
    EXPECT_FALSE(store.next());
    const Id third = {QStringLiteral("later"), QStringLiteral("3")};
    store.snooze(first, Date{30});
    store.snooze(second, Date{10});
    // The same time as the second mail, to show that entries due together keep the order in which
    // they were snoozed.
    store.snooze(third, Date{10});

    EXPECT_TRUE(store.due(Date{9}).isEmpty());
    // An entry is due at its exact time, so at 10 both entries for 10 are given, and at 9 none.
    EXPECT_EQ(store.due(Date{10}), (QList<SnoozeStore::Entry>{{second, Date{10}, std::nullopt}, {third, Date{10}, std::nullopt}}));
    EXPECT_EQ(store.due(Date{30}).size(), 3);
    EXPECT_EQ(store.next(), Date{10});

    for (const Id &id : {first, second, third})
        store.remove(id);
    EXPECT_FALSE(store.next());
}

TEST_F(SnoozeStoreTest, RemovingDropsEveryEntryOfTheIdAndAlwaysRewrites)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file()).absolutePath()));
    // The file is written by hand because snoozing replaces an earlier entry and so could not put
    // the same id in twice.
    ASSERT_TRUE(Samples::writeAll(file(), R"([{"mailId":["later","1"],"until":5},{"mailId":["later","2"],"until":6},{"mailId":["later","1"],"until":7}])"));
    SnoozeStore store(file());
    // With two entries for one id, 5 and 7, the first in the list answers.
    EXPECT_EQ(store.until(first), Date{5});

    store.remove(first);
    EXPECT_EQ(store.entries, (QList<SnoozeStore::Entry>{{second, Date{6}, std::nullopt}}));

    // With the file gone, a removal that changes nothing must still bring it back, which proves
    // that the write does not depend on a match.
    ASSERT_TRUE(QFile::remove(file()));
    store.remove({QStringLiteral("not"), QStringLiteral("snoozed")});
    EXPECT_EQ(entriesIn(file()), store.entries);
}

TEST_F(SnoozeStoreTest, AMissingFileGivesAnEmptyStoreThatWritesNormally)
{
    SnoozeStore store(file());
    EXPECT_TRUE(store.entries.isEmpty());
    store.snooze(first, Date{1});
    EXPECT_EQ(entriesIn(file()).size(), 1);
    EXPECT_FALSE(QFile::exists(file() + QStringLiteral(".bad")));
}

TEST_F(SnoozeStoreTest, AnUnreadableFileIsMovedAsideBeforeTheFirstWrite)
{
    // An empty file, an object where an array belongs, an entry without "until", and JSON that is
    // cut off. An empty file counts as unreadable, unlike a missing one.
    const QByteArray contents[] = {
        QByteArray(),
        QByteArray("{\"mailId\":[\"later\",\"1\"],\"until\":5}"),
        QByteArray("[{\"mailId\":[\"later\",\"1\"]}]"),
        QByteArray("[{\"mailId\":[\"later\",\"1\"],\"until\":5"),
    };
    for (const QByteArray &content : contents) {
        SCOPED_TRACE(content.toStdString());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file()).absolutePath()));
        ASSERT_TRUE(Samples::writeAll(file(), content));
        // Building the store must leave the bytes alone; the file is moved only when a write would
        // otherwise replace it.
        SnoozeStore store(file());
        EXPECT_TRUE(store.entries.isEmpty());
        EXPECT_EQ(Samples::readAll(file()), content) << "loading changes nothing";

        LogCapture log;
        store.snooze(first, Date{1});
        EXPECT_EQ(Samples::readAll(file() + QStringLiteral(".bad")), content);
        EXPECT_EQ(entriesIn(file()).size(), 1);
        EXPECT_TRUE(log.contains(QString::fromLatin1(logSession().categoryName()), QStringLiteral("snooze file unreadable, moved aside as snooze.json.bad")));

        // A second move would put the newly written list over the saved content, so the move may
        // happen only once for each load.
        store.snooze(second, Date{2});
        EXPECT_EQ(Samples::readAll(file() + QStringLiteral(".bad")), content) << "moved aside once";
        // The moved file stays for the next round, so the move must also replace an older one;
        // QFile's rename alone refuses an existing target.
        ASSERT_TRUE(QFile::remove(file()));
    }
}

TEST_F(SnoozeStoreTest, AFailedWriteIsLoggedAndTheListKept)
{
    // A plain file takes the folder's name, so neither the folder nor the file in it can be
    // created. This fails regardless of the rights of the user who runs the tests.
    ASSERT_TRUE(Samples::writeAll(path(QStringLiteral("Mavrel")), "a file where the folder should be"));
    SnoozeStore store(file());
    LogCapture log;
    store.snooze(first, Date{1});
    EXPECT_EQ(store.entries.size(), 1);
    const auto lines = log.lines();
    // Only the start of the message is compared, since the reason after it can differ between
    // systems.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const LogCapture::Line &line) {
        return line.category == QString::fromLatin1(logSession().categoryName()) && line.text.startsWith(QStringLiteral("snooze file not written: "));
    }));
}

TEST_F(SnoozeStoreTest, WithoutAFileItWorksInMemoryOnly)
{
    SnoozeStore store;
    store.snooze(first, Date{1});
    // Removing an unknown id also triggers a write in a store with a file; here it must leave the
    // list alone and create nothing in the test folder.
    store.remove(second);
    EXPECT_EQ(store.until(first), Date{1});
    EXPECT_TRUE(QDir(path()).isEmpty());
}

} // namespace
