#include "SessionHarness.h"
#include "support/RunTask.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// The list cache of a run whose key could not be read from the keychain: the file sealed with
// the stored key is neither restored nor replaced.

namespace {

using namespace std::chrono_literals;

TEST(CacheWithoutKeyringTest, AKeyInMemoryNeverReplacesTheCacheFile)
{
    SessionHarness harness;
    QDir().mkpath(harness.environment.dataFolder);
    MailCache stored;
    stored.icloudUnread.insert(QStringLiteral("icloud:ann@icloud.com/INBOX"), 4);
    stored.save(harness.environment.cacheFile(), QByteArray(32, 'k'));
    QFile file(harness.environment.cacheFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    Session &session = harness.start();
    ASSERT_FALSE(session.cacheKeyStored());
    EXPECT_TRUE(session.icloudUnread().isEmpty()) << "not readable with this run's key";
    session.setICloudUnread({{QStringLiteral("icloud:ann@icloud.com/INBOX"), 1}});
    session.updateBadge();
    harness.clock.advance(3s);
    drainEvents();
    session.saveCache();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(session.cache.icloudUnread.value(QStringLiteral("icloud:ann@icloud.com/INBOX")), 1) << "kept in memory for the run";
}

} // namespace
