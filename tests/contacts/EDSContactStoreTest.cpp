// Evolution Data Server's headers come first: GLib's D-Bus structures have a member named
// like Qt's `signals` keyword.
#include <libebook/libebook.h>

#include "platform/ContactPhotos.h"
#include "platform/EDSContactStore.h"
#include "support/RunTask.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

// The desktop's address book through the real Evolution Data Server on a private bus: a
// contact added through libebook with a photo and two addresses, and a company.

namespace {

void addContact(EBookClient *book, const char *given, const char *family, const char *organisation,
                const QList<QByteArray> &addresses, const QByteArray &photo)
{
    EContact *contact = e_contact_new();
    if (given)
        e_contact_set(contact, E_CONTACT_GIVEN_NAME, given);
    if (family)
        e_contact_set(contact, E_CONTACT_FAMILY_NAME, family);
    if (organisation)
        e_contact_set(contact, E_CONTACT_ORG, organisation);
    GList *emails = nullptr;
    for (const QByteArray &address : addresses)
        emails = g_list_append(emails, const_cast<char *>(address.constData()));
    e_contact_set(contact, E_CONTACT_EMAIL, emails);
    g_list_free(emails);
    if (!photo.isEmpty()) {
        EContactPhoto picture{};
        picture.type = E_CONTACT_PHOTO_TYPE_INLINED;
        picture.data.inlined.mime_type = const_cast<char *>("image/png");
        picture.data.inlined.length = gsize(photo.size());
        picture.data.inlined.data = reinterpret_cast<guchar *>(const_cast<char *>(photo.constData()));
        e_contact_set(contact, E_CONTACT_PHOTO, &picture);
    }
    GError *error = nullptr;
    gchar *uid = nullptr;
    const bool added = e_book_client_add_contact_sync(book, contact, E_BOOK_OPERATION_FLAG_NONE, &uid, nullptr, &error);
    EXPECT_TRUE(added) << (error ? error->message : "");
    g_clear_error(&error);
    g_free(uid);
    g_object_unref(contact);
}

class EDSContactStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        GError *error = nullptr;
        ESourceRegistry *registry = e_source_registry_new_sync(nullptr, &error);
        ASSERT_TRUE(registry) << (error ? error->message : "");
        ESource *source = e_source_registry_ref_builtin_address_book(registry);
        ASSERT_TRUE(source);
        EClient *client = e_book_client_connect_sync(source, 30, nullptr, &error);
        ASSERT_TRUE(client) << (error ? error->message : "");
        EBookClient *book = E_BOOK_CLIENT(client);
        addContact(book, "Anna", "de Vries", nullptr, {"Anna@Example.org", "anna.werk@example.org"}, testPNG(QSize(96, 96), Qt::darkGreen));
        addContact(book, nullptr, nullptr, "Boekhandel De Vries", {"info@boekhandel.example.nl"}, {});
        g_object_unref(client);
        g_object_unref(source);
        g_object_unref(registry);
    }
};

TEST_F(EDSContactStoreTest, PhotoByAnyAddressOfTheContactAndNoneForOthers)
{
    EDSContactStore store;
    ASSERT_TRUE(store.requestAccess());
    struct Case {
        const char *address;
        bool photo;
    };
    const Case cases[] = {
        {"anna@example.org", true},
        {"anna.werk@example.org", true},
        {"info@boekhandel.example.nl", false},
        {"onbekend@example.org", false},
        // Query syntax inside an address is only a value: it matches nothing and breaks nothing.
        {"x\") (contains \"email\" \"", false},
        {"\\\" (or", false},
    };
    for (const Case &c : cases) {
        const auto data = store.thumbnail(QString::fromUtf8(c.address));
        EXPECT_EQ(data.has_value(), c.photo) << c.address;
        if (c.photo) {
            EXPECT_TRUE(ContactPhotos::decode(*data)) << c.address;
        }
    }
}

TEST_F(EDSContactStoreTest, EveryAddressNamedByNamesElseTheOrganisation)
{
    const QList<Address> all = runTask(ContactPhotos::allAddresses(std::make_shared<EDSContactStore>()));
    const auto has = [&all](const QString &name, const QString &address) {
        return std::any_of(all.cbegin(), all.cend(), [&](const Address &a) { return a.name == name && a.address == address; });
    };
    EXPECT_EQ(all.size(), 3);
    EXPECT_TRUE(has(QStringLiteral("Anna de Vries"), QStringLiteral("Anna@Example.org")));
    EXPECT_TRUE(has(QStringLiteral("Anna de Vries"), QStringLiteral("anna.werk@example.org")));
    EXPECT_TRUE(has(QStringLiteral("Boekhandel De Vries"), QStringLiteral("info@boekhandel.example.nl")));
}

TEST_F(EDSContactStoreTest, ContactPhotosShowsThePhotoForEitherSpelling)
{
    ContactPhotos photos(std::make_shared<EDSContactStore>());
    const auto photo = runTask(photos.photo(QStringLiteral("ANNA@example.org")));
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->size(), QSize(ContactPhotos::photoSide, ContactPhotos::photoSide));
    EXPECT_EQ(photos.access(), std::optional<bool>(true));
    EXPECT_TRUE(photos.isCached(QStringLiteral("anna@example.org")));
}

} // namespace
