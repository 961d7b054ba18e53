#include "Keychain.h"
#include "SessionHarness.h"
#include "model/BodyStore.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <QDir>
#include <gtest/gtest.h>

// A session bus without any Secret Service, and nothing that could be activated: every read is
// an error, never "nothing stored".

namespace {

using Kind = Session::State::Kind;

bool loggedStartingWith(const LogCapture &log, const char *prefix)
{
    const auto lines = log.lines();
    return std::any_of(lines.cbegin(), lines.cend(), [&](const LogCapture::Line &line) { return line.text.startsWith(QLatin1String(prefix)); });
}

TEST(KeychainUnreachableTest, ReadsFailAndWritesReportFailure)
{
    const Keychain keychain(QStringLiteral("nl.quorvale.mavrel.test"), QStringLiteral("nl.quorvale.mavrel.test.older"));
    EXPECT_THROW(keychain.session(), Keychain::ReadError);
    EXPECT_THROW(keychain.icloudCredentials(QStringLiteral("icloud:a@icloud.com")), Keychain::ReadError);
    EXPECT_TRUE(keychain.icloudAccounts().isEmpty());
    EXPECT_FALSE(keychain.saveSession(QJsonObject{{"accessToken", "a"}}));
    EXPECT_FALSE(keychain.saveICloud(QStringLiteral("a@icloud.com"), QStringLiteral("pw")));
    keychain.deleteSession();
    const Keychain::CacheKey key = keychain.cacheKey();
    EXPECT_FALSE(key.stored);
    EXPECT_EQ(key.bytes.size(), Keychain::cacheKeySize);
}

TEST(KeychainUnreachableTest, TheSessionRunsWithAKeyInMemoryAndKeepsStoredMailsApart)
{
    LogCapture log;
    SessionHarness harness;
    Session &session = harness.start();
    EXPECT_FALSE(session.hasSavedSession);
    EXPECT_FALSE(session.savedSessionKnown());
    EXPECT_FALSE(session.cacheKeyStored());
    EXPECT_EQ(session.cacheKey.size(), Keychain::cacheKeySize);
    EXPECT_TRUE(loggedStartingWith(log, "cache key unreadable, this run uses a key in memory only: "));

    // Opened mails of this run go to the run's own folder, not beside the ones sealed with the
    // real key.
    MailSummary mail;
    mail.id = Id{QStringLiteral("L"), QStringLiteral("1")};
    mail.subject = QStringLiteral("Onderwerp");
    MailDetails details;
    details.html = QStringLiteral("<p>Hallo</p>");
    runTask(session.bodies->store(details, mail));
    EXPECT_FALSE(QDir(harness.environment.bodiesFolder()).exists());
    EXPECT_TRUE(QDir(session.tempFolder + QStringLiteral("/bodies")).exists());

    // An unknown saved session signs nobody in and asks the web client nothing.
    ASSERT_TRUE(harness.waitForWorker());
    ASSERT_TRUE(waitUntil([&] { return session.state() == Kind::loggedOut; }));
    EXPECT_EQ(harness.callCount(QStringLiteral("loginFacade.resumeSession")), 0);
    EXPECT_TRUE(loggedStartingWith(log, "resume failed: Secret Service niet bereikbaar"));
}

} // namespace
