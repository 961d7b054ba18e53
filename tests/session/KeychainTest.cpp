#include "Keychain.h"
#include "SecretItems.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <gtest/gtest.h>
#include <functional>

// The keychain against a real Secret Service (gnome-keyring on the test's private bus).

namespace {

const QString cacheKeyLabel = QStringLiteral("Mavrel (sleutel lokale cache)");
const QString sessionLabel = QStringLiteral("Mavrel (Tuta-sessie)");

class KeychainTest : public ::testing::Test {
protected:
    QString service = QStringLiteral("nl.quorvale.mavrel.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString older = service + QStringLiteral(".older");
    Keychain keychain{service, older};

    QList<SecretItems::Item> items(const QString &account) const { return SecretItems::find(service, account); }
};

QByteArray json(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

struct CacheKeyCase {
    const char *name;
    std::optional<QByteArray> stored;
    bool keepsStored;
};

TEST_F(KeychainTest, CacheKeyIsKeptOnlyWhenItHasThirtyTwoBytes)
{
    const CacheKeyCase cases[] = {
        {"no item", std::nullopt, false},
        {"16 bytes", QByteArray(16, 'a'), false},
        {"33 bytes", QByteArray(33, 'b'), false},
        {"32 bytes", QByteArray(32, 'c'), true},
    };
    for (const CacheKeyCase &keyCase : cases) {
        SCOPED_TRACE(keyCase.name);
        Keychain own(QStringLiteral("nl.quorvale.mavrel.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces), older);
        if (keyCase.stored)
            SecretItems::add(own.service(), QStringLiteral("cache-key"), *keyCase.stored);
        const Keychain::CacheKey first = own.cacheKey();
        EXPECT_TRUE(first.stored);
        ASSERT_EQ(first.bytes.size(), 32);
        if (keyCase.keepsStored) {
            EXPECT_EQ(first.bytes, *keyCase.stored);
        } else if (keyCase.stored) {
            EXPECT_NE(first.bytes.left(16), keyCase.stored->left(16));
        }
        EXPECT_EQ(own.cacheKey().bytes, first.bytes);
        const auto stored = SecretItems::find(own.service(), QStringLiteral("cache-key"));
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored.first().secret, first.bytes);
        if (!keyCase.keepsStored) {
            EXPECT_EQ(stored.first().label, cacheKeyLabel);
        }
    }
}

TEST_F(KeychainTest, SessionRoundTripsWithItsLabelAndAttributes)
{
    const QJsonObject credentials{{"accessToken", "t0k3n"}, {"userId", "u1"}, {"nested", QJsonObject{{"a", 1}}}};
    EXPECT_EQ(keychain.session(), std::nullopt);
    ASSERT_TRUE(keychain.saveSession(credentials));
    EXPECT_EQ(keychain.session(), credentials);
    const auto stored = items(QStringLiteral("session"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().label, sessionLabel);
    EXPECT_EQ(stored.first().attributes.value("service"), service);
    EXPECT_EQ(stored.first().attributes.value("account"), QStringLiteral("session"));
    keychain.deleteSession();
    EXPECT_EQ(keychain.session(), std::nullopt);
    EXPECT_TRUE(items(QStringLiteral("session")).isEmpty());
}

TEST_F(KeychainTest, SavingReplacesEveryOtherItemOfTheAccountWrittenAnyWay)
{
    SecretItems::add(service, QStringLiteral("session"), json(QJsonObject{{"old", 1}}));
    SecretItems::add(service, QStringLiteral("session"), json(QJsonObject{{"older", 2}}));
    const QJsonObject credentials{{"accessToken", "new"}};
    ASSERT_TRUE(keychain.saveSession(credentials));
    const auto stored = items(QStringLiteral("session"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().secret, json(credentials));
    EXPECT_EQ(keychain.session(), credentials);
}

struct SessionReadCase {
    const char *name;
    std::optional<QByteArray> current;
    std::optional<QByteArray> older;
    std::optional<QJsonObject> expected;
    bool movedFromOlder;
};

TEST_F(KeychainTest, SessionIsReadFromTheServiceOrMovedFromTheOlderOne)
{
    const QJsonObject saved{{"accessToken", "a"}};
    const SessionReadCase cases[] = {
        {"only under the older service", std::nullopt, json(saved), saved, true},
        {"data a JSON array", json(QJsonArray{1, 2}), std::nullopt, std::nullopt, false},
        {"data not JSON", QByteArray("not json"), std::nullopt, std::nullopt, false},
        {"current wins over older", json(saved), json(QJsonObject{{"accessToken", "old"}}), saved, false},
    };
    for (const SessionReadCase &readCase : cases) {
        SCOPED_TRACE(readCase.name);
        const QString own = QStringLiteral("nl.quorvale.mavrel.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString ownOlder = own + QStringLiteral(".older");
        if (readCase.current)
            SecretItems::add(own, QStringLiteral("session"), *readCase.current);
        if (readCase.older)
            SecretItems::add(ownOlder, QStringLiteral("session"), *readCase.older);
        const Keychain chain(own, ownOlder);
        EXPECT_EQ(chain.session(), readCase.expected);
        if (readCase.movedFromOlder) {
            EXPECT_TRUE(SecretItems::find(ownOlder, QStringLiteral("session")).isEmpty());
            const auto moved = SecretItems::find(own, QStringLiteral("session"));
            ASSERT_EQ(moved.size(), 1);
            EXPECT_EQ(moved.first().label, sessionLabel);
            EXPECT_EQ(chain.session(), readCase.expected);
        }
    }
}

TEST_F(KeychainTest, ICloudAccountsAreKeptUnderTheLowerCasedAddress)
{
    ASSERT_TRUE(keychain.saveICloud(QStringLiteral("Ann.Smit@iCloud.com"), QStringLiteral("pw-1")));
    auto stored = items(QStringLiteral("icloud:ann.smit@icloud.com"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().label, QStringLiteral("Mavrel (iCloud Mail Ann.Smit@iCloud.com)"));
    EXPECT_EQ(QJsonDocument::fromJson(stored.first().secret).object().value("user"), QStringLiteral("Ann.Smit@iCloud.com"));

    ASSERT_TRUE(keychain.saveICloud(QStringLiteral("ann.smit@icloud.com"), QStringLiteral("pw-2")));
    stored = items(QStringLiteral("icloud:ann.smit@icloud.com"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(keychain.icloudAccounts(), (QList<Keychain::ICloudAccount>{{QStringLiteral("ann.smit@icloud.com"), QStringLiteral("pw-2")}}));

    keychain.delete_(Keychain::icloudAccountName(QStringLiteral("ANN.smit@icloud.com")));
    EXPECT_TRUE(keychain.icloudAccounts().isEmpty());
}

struct ListingCase {
    const char *name;
    std::function<void(const QString &service)> prepare;
    QList<Keychain::ICloudAccount> expected;
    QStringList remainingAccounts;
};

TEST_F(KeychainTest, ICloudListingSkipsWhatDoesNotReadAndMigratesTheLegacyItem)
{
    const auto pair = [](const char *user, const char *password) {
        return json(QJsonObject{{"user", user}, {"password", password}});
    };
    const ListingCase cases[] = {
        {"sorted by account name", [&](const QString &s) {
             SecretItems::add(s, "icloud:zoe@icloud.com", pair("zoe@icloud.com", "z"));
             SecretItems::add(s, "icloud:bob@icloud.com", pair("Bob@icloud.com", "b"));
         },
            {{"Bob@icloud.com", "b"}, {"zoe@icloud.com", "z"}}, {"icloud:bob@icloud.com", "icloud:zoe@icloud.com"}},
        {"lacking a password", [&](const QString &s) { SecretItems::add(s, "icloud:a@icloud.com", json(QJsonObject{{"user", "a@icloud.com"}})); },
            {}, {"icloud:a@icloud.com"}},
        {"a number as a value", [&](const QString &s) {
             SecretItems::add(s, "icloud:a@icloud.com", json(QJsonObject{{"user", "a@icloud.com"}, {"password", 7}}));
         },
            {}, {"icloud:a@icloud.com"}},
        {"session and cache key never listed", [&](const QString &s) {
             SecretItems::add(s, "session", pair("x", "y"));
             SecretItems::add(s, "cache-key", QByteArray(32, 'k'));
         },
            {}, {"cache-key", "session"}},
        {"legacy item migrated over the same address", [&](const QString &s) {
             SecretItems::add(s, "icloud", pair("Ann@icloud.com", "legacy"));
             SecretItems::add(s, "icloud:ann@icloud.com", pair("ann@icloud.com", "current"));
         },
            {{"Ann@icloud.com", "legacy"}}, {"icloud:ann@icloud.com"}},
    };
    for (const ListingCase &listing : cases) {
        SCOPED_TRACE(listing.name);
        const QString own = QStringLiteral("nl.quorvale.mavrel.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        listing.prepare(own);
        const Keychain chain(own, older);
        EXPECT_EQ(chain.icloudAccounts(), listing.expected);
        QStringList remaining;
        for (const SecretItems::Item &item : SecretItems::find(own))
            remaining.append(item.attributes.value("account"));
        remaining.sort();
        EXPECT_EQ(remaining, listing.remainingAccounts);
    }
}

TEST_F(KeychainTest, ALockedCollectionIsAReadErrorAndKeepsItsItems)
{
    ASSERT_TRUE(keychain.saveSession(QJsonObject{{"accessToken", "a"}}));
    const QByteArray key = keychain.cacheKey().bytes;
    ASSERT_TRUE(SecretItems::lock());
    // No prompter can be activated on this bus, so unlocking fails.
    EXPECT_THROW(keychain.session(), Keychain::ReadError);
    const Keychain::CacheKey memoryOnly = keychain.cacheKey();
    EXPECT_FALSE(memoryOnly.stored);
    EXPECT_EQ(memoryOnly.bytes.size(), 32);
    EXPECT_NE(memoryOnly.bytes, key);
    EXPECT_FALSE(keychain.saveSession(QJsonObject{{"accessToken", "b"}}));
    keychain.deleteSession();
    EXPECT_TRUE(keychain.icloudAccounts().isEmpty());
    // Nothing was replaced or deleted meanwhile.
    const auto kept = SecretItems::find(service);
    EXPECT_EQ(kept.size(), 2);
}

} // namespace
