// Kills a process at random moments while it saves a store, and checks after every kill that
// the store holds the last or the next save, whole, and takes the next save.
#include "Samples.h"
#include "StoreWriter.h"
#include "support/Crypto.h"
#include "support/Json.h"
#include "support/RunTask.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace {

using Store = StoreWriter::Store;

constexpr int lastStep = 999;
const QString decoySuffix = QStringLiteral(".Zk4q9P"); // the form of the temporary a save leaves behind

// A kill, unlike a power cut, loses nothing the kernel already holds, so the disk's flushes
// prove nothing here: a folder in memory, where there is one, lets many more kills into the run.
QString memoryBackedTemp()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return (shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath()) + QStringLiteral("/store_kill-XXXXXX");
}

class StoreKill : public ::testing::TestWithParam<Store> {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path() const { return m_dir.path(); }
    StoreWriter writer() const { return StoreWriter(GetParam(), path()); }

    // Starts the writer at `first`, kills it at a random moment after its first save, and
    // returns the last step it reported as saved.
    int runAndKill(int first, std::mt19937 &random)
    {
        QProcess child;
        child.start(QStringLiteral(MAVREL_STORE_WRITER),
            {StoreWriter::name(GetParam()), path(), QString::number(first), QString::number(lastStep)});
        EXPECT_TRUE(child.waitForStarted());
        QByteArray output;
        while (!output.contains('\n') && child.state() == QProcess::Running) {
            child.waitForReadyRead(5000);
            output += child.readAllStandardOutput();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        child.kill();
        child.waitForFinished();
        output += child.readAllStandardOutput();
        if (child.exitStatus() == QProcess::NormalExit) {
            EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().constData();
        }
        const auto lines = output.split('\n');
        const qsizetype complete = output.endsWith('\n') ? lines.size() - 2 : lines.size() - 1;
        return complete >= 0 ? lines[complete].toInt() : first - 1;
    }

    // Every file the store wrote, temporaries included.
    QStringList files() const
    {
        QStringList found;
        QDirIterator it(path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(it.next());
        return found;
    }

    QStringList temporaries() const
    {
        static const QRegularExpression temporary(QStringLiteral("\\.(bin|json)\\.[A-Za-z0-9]{6}$"));
        return files().filter(temporary);
    }

    // A whole, valid temporary beside each store file holding a step that was never saved, which
    // a store that read temporaries would give back.
    void placeDecoys(int step)
    {
        const StoreWriter w = writer();
        switch (GetParam()) {
        case Store::cache:
            Samples::writeAll(w.cacheFile() + decoySuffix, StoreWriter::cacheAt(step).sealed(StoreWriter::key()));
            return;
        case Store::bodies:
            for (int mail = 0; mail < StoreWriter::bodyMails; ++mail) {
                const QString file = w.bodyFolder() + QLatin1Char('/') + BodyStore::relativeKey(StoreWriter::bodyMail(mail).id);
                const BodyStore::Entry entry{BodyStore::fingerprint(StoreWriter::bodyMail(mail)), StoreWriter::bodyAt(step)};
                if (QFile::exists(file))
                    Samples::writeAll(file + decoySuffix, Crypto::seal(Json::compact(entry.toJson()), StoreWriter::key()));
            }
            return;
        case Store::snooze:
            Samples::writeAll(w.snoozeFile() + decoySuffix, Json::compact(Json::writeList(StoreWriter::snoozedUpTo(step))));
            return;
        }
    }

    void removeDecoys()
    {
        for (const QString &file : files())
            if (file.endsWith(decoySuffix))
                QFile::remove(file);
    }

    QTemporaryDir m_dir{memoryBackedTemp()};

    // The store holds what one of the steps left, whole; step -1 leaves nothing.
    void expectOneOf(const QList<int> &steps)
    {
        const StoreWriter w = writer();
        switch (GetParam()) {
        case Store::cache: {
            const auto cache = MailCache::load(w.cacheFile(), StoreWriter::key());
            const bool matches = std::any_of(steps.begin(), steps.end(), [&](int step) {
                return step < 0 ? !cache && !QFile::exists(w.cacheFile()) : cache == StoreWriter::cacheAt(step);
            });
            EXPECT_TRUE(matches) << (cache ? "the cache holds " + std::to_string(cache->unread.size()) + " counters" : "the cache does not open");
            return;
        }
        case Store::bodies: {
            BodyStore store(w.bodyFolder(), StoreWriter::key());
            for (int mail = 0; mail < StoreWriter::bodyMails; ++mail) {
                const auto details = runTask(store.details(StoreWriter::bodyMail(mail)));
                const bool matches = std::any_of(steps.begin(), steps.end(), [&](int step) {
                    const int written = step < mail ? -1 : step - (step - mail) % StoreWriter::bodyMails;
                    return written < 0 ? !details : details && details->html == StoreWriter::bodyAt(written).html;
                });
                EXPECT_TRUE(matches) << "mail " << mail << ": " << (details ? details->html.left(12).toStdString() : "gone");
            }
            return;
        }
        case Store::snooze: {
            const SnoozeStore store(w.snoozeFile());
            const bool matches = std::any_of(steps.begin(), steps.end(), [&](int step) {
                return store.entries == (step < 0 ? QList<SnoozeStore::Entry>() : StoreWriter::snoozedUpTo(step));
            });
            EXPECT_TRUE(matches) << "the store holds " << store.entries.size() << " entries";
            EXPECT_FALSE(QFile::exists(w.snoozeFile() + QStringLiteral(".bad")));
            return;
        }
        }
    }

    void expectPrivateFiles()
    {
        if (GetParam() == Store::snooze)
            return;
        for (const QString &file : files())
            EXPECT_TRUE(Samples::isPrivate(file)) << file.toStdString() << " can be read by others";
    }
};

TEST_P(StoreKill, EveryKillLeavesTheLastOrTheNextSaveAndTheSaveAfterSucceeds)
{
    const unsigned seed = std::random_device()();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    int saved = -1;
    int kills = 0;
    int leftBehind = 0;
    while (saved < lastStep && !HasFailure()) {
        const int reported = runAndKill(saved + 1, random);
        ++kills;
        expectPrivateFiles();
        const QStringList left = temporaries();
        leftBehind += left.size();
        placeDecoys(reported + 7);
        expectOneOf({reported, reported + 1});
        removeDecoys();
        // What a kill leaves is the program's to clear; here it would only pile up.
        for (const QString &file : left)
            QFile::remove(file);

        saved = std::min(reported + 1, lastStep);
        StoreWriter next = writer();
        ASSERT_NO_THROW(next.save(saved));
        expectOneOf({saved});
    }
    RecordProperty("kills", kills);
    RecordProperty("temporaries", leftBehind);
    std::printf("%d kills, %d temporaries left by them\n", kills, leftBehind);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreKill, ::testing::Values(Store::cache, Store::bodies, Store::snooze),
    [](const auto &info) { return StoreWriter::name(info.param).toStdString(); });

} // namespace
