#include "platform/ContactPhotos.h"
#include "support/RunTask.h"
#include "support/TestImages.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <mutex>

// The photo cache and the access answer over an address book of the test's own.

namespace {

class FakeStore : public ContactStore {
public:
    bool requestAccess() override
    {
        std::lock_guard guard(lock);
        ++accessRequests;
        return granted;
    }
    std::optional<QByteArray> thumbnail(const QString &address) override
    {
        std::lock_guard guard(lock);
        asked.append(address);
        return photos.value(address);
    }
    QList<Address> allAddresses() override { return addresses; }

    std::mutex lock;
    bool granted = true;
    int accessRequests = 0;
    QStringList asked;
    QHash<QString, std::optional<QByteArray>> photos;
    QList<Address> addresses;
};

TEST(ContactPhotos, AccessAndCacheTable)
{
    struct Case {
        const char *name;
        bool granted;
        QStringList requests;
        QStringList expectAsked;  // the lower-cased addresses the store was asked for
        int expectAccessRequests;
        QStringList expectCached;
        int expectPhotos;         // requests that gave a photo
    };
    const QString anna = QStringLiteral("anna@example.org");
    const Case cases[] = {
        {"an empty address asks nothing", true, {QString()}, {}, 0, {}, 0},
        {"one entry for both spellings", true, {QStringLiteral("Anna@Example.org"), anna}, {anna}, 1, {anna}, 2},
        {"a miss is cached too", true, {QStringLiteral("bob@example.org"), QStringLiteral("BOB@example.org")},
         {QStringLiteral("bob@example.org")}, 1, {QStringLiteral("bob@example.org")}, 0},
        {"refused: asked once, nothing cached", false, {anna, QStringLiteral("bob@example.org")}, {}, 1, {}, 0},
        {"undecodable data gives initials", true, {QStringLiteral("bad@example.org")}, {QStringLiteral("bad@example.org")}, 1,
         {QStringLiteral("bad@example.org")}, 0},
    };
    for (const Case &c : cases) {
        auto store = std::make_shared<FakeStore>();
        store->granted = c.granted;
        store->photos.insert(anna, testPNG({48, 48}));
        store->photos.insert(QStringLiteral("bad@example.org"), QByteArray("not an image"));
        ContactPhotos photos(store);
        int found = 0;
        for (const QString &address : c.requests)
            found += runTask(photos.photo(address)).has_value() ? 1 : 0;
        EXPECT_EQ(store->asked, c.expectAsked) << c.name;
        EXPECT_EQ(store->accessRequests, c.expectAccessRequests) << c.name;
        for (const QString &key : c.expectCached)
            EXPECT_TRUE(photos.isCached(key)) << c.name;
        if (!c.granted) {
            EXPECT_FALSE(photos.isCached(anna)) << c.name;
        }
        EXPECT_EQ(found, c.expectPhotos) << c.name;
        if (c.expectAccessRequests > 0) {
            EXPECT_EQ(photos.access(), std::optional<bool>(c.granted)) << c.name;
        }
    }
}

TEST(ContactPhotos, PainterGetsNothingAtOnceThenASignal)
{
    auto store = std::make_shared<FakeStore>();
    store->photos.insert(QStringLiteral("anna@example.org"), testPNG({300, 200}));
    ContactPhotos photos(store);
    QSignalSpy found(&photos, &ContactPhotos::photoFound);
    EXPECT_FALSE(photos.cachedPhoto(QStringLiteral("Anna@example.org")));
    EXPECT_FALSE(photos.cachedPhoto(QStringLiteral("anna@example.org"))); // asked once only
    ASSERT_TRUE(found.wait(5000));
    EXPECT_EQ(found.first().first().toString(), QStringLiteral("anna@example.org"));
    const auto image = photos.cachedPhoto(QStringLiteral("anna@example.org"));
    ASSERT_TRUE(image);
    // Scaled once, to fill the largest avatar.
    EXPECT_EQ(image->height(), ContactPhotos::photoSide);
    EXPECT_EQ(store->asked.size(), 1);
}

TEST(ContactPhotos, DecodeRefusesAbsurdAndBrokenImages)
{
    EXPECT_FALSE(ContactPhotos::decode(QByteArray()));
    EXPECT_FALSE(ContactPhotos::decode(QByteArray("\x89PNG\r\n\x1a\n broken", 16)));
    EXPECT_FALSE(ContactPhotos::decode(testPNG({5000, 10})));
    const auto small = ContactPhotos::decode(testPNG({20, 30}));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(20, 30));
}

TEST(ContactPhotos, AllAddressesOnlyWithAccess)
{
    auto store = std::make_shared<FakeStore>();
    store->addresses = {Address{QStringLiteral("Anna de Vries"), QStringLiteral("Anna@Example.org")}};
    EXPECT_EQ(runTask(ContactPhotos::allAddresses(store)).size(), 1);
    store->granted = false;
    EXPECT_TRUE(runTask(ContactPhotos::allAddresses(store)).isEmpty());
}

} // namespace
