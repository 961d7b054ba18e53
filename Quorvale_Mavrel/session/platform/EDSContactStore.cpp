// Evolution Data Server's headers come first: GLib's D-Bus structures have a member named
// like Qt's `signals` keyword.
#include <libebook/libebook.h>

#include "platform/EDSContactStore.h"

#include <QFile>
#include <QUrl>
#include <memory>

namespace {

struct GFree {
    void operator()(gchar *text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFree>;

QString text(EContact *contact, EContactField field)
{
    const GText value(static_cast<gchar *>(e_contact_get(contact, field)));
    return value ? QString::fromUtf8(value.get()) : QString();
}

// The query for contacts with this address; the address is a value of the query, never part
// of its text.
GText addressQuery(const QString &address)
{
    const QByteArray key = address.toUtf8();
    EBookQuery *query = e_book_query_field_test(E_CONTACT_EMAIL, E_BOOK_QUERY_IS, key.constData());
    GText sexp(e_book_query_to_string(query));
    e_book_query_unref(query);
    return sexp;
}

std::optional<QByteArray> photoData(EContact *contact)
{
    EContactPhoto *photo = static_cast<EContactPhoto *>(e_contact_get(contact, E_CONTACT_PHOTO));
    if (!photo)
        return std::nullopt;
    std::optional<QByteArray> data;
    if (photo->type == E_CONTACT_PHOTO_TYPE_INLINED && photo->data.inlined.data && photo->data.inlined.length > 0) {
        data = QByteArray(reinterpret_cast<const char *>(photo->data.inlined.data), qsizetype(photo->data.inlined.length));
    } else if (photo->type == E_CONTACT_PHOTO_TYPE_URI && photo->data.uri) {
        // Only a file of the address book's own: nothing is fetched from the network.
        const QUrl url(QString::fromUtf8(photo->data.uri));
        QFile file(url.toLocalFile());
        if (url.isLocalFile() && file.open(QIODevice::ReadOnly))
            data = file.read(16 * 1024 * 1024);
    }
    e_contact_photo_free(photo);
    return data;
}

// Every contact of the book matching the query, each handed to `each` until it returns false.
template<typename Each>
void forContacts(EBookClient *book, const char *sexp, Each each)
{
    GSList *contacts = nullptr;
    GError *error = nullptr;
    if (!e_book_client_get_contacts_sync(book, sexp, &contacts, nullptr, &error)) {
        g_clear_error(&error);
        return;
    }
    for (GSList *item = contacts; item; item = item->next)
        if (!each(E_CONTACT(item->data)))
            break;
    g_slist_free_full(contacts, g_object_unref);
}

} // namespace

EDSContactStore::~EDSContactStore()
{
    for (EBookClient *book : m_books)
        g_object_unref(book);
}

bool EDSContactStore::requestAccess()
{
    std::lock_guard guard(m_lock);
    if (m_connected)
        return *m_connected;
    GError *error = nullptr;
    ESourceRegistry *registry = e_source_registry_new_sync(nullptr, &error);
    if (!registry) {
        g_clear_error(&error);
        m_connected = false;
        return false;
    }
    GList *sources = e_source_registry_list_enabled(registry, E_SOURCE_EXTENSION_ADDRESS_BOOK);
    for (GList *item = sources; item; item = item->next) {
        EClient *client = e_book_client_connect_sync(E_SOURCE(item->data), waitSeconds, nullptr, &error);
        if (client)
            m_books.append(E_BOOK_CLIENT(client));
        g_clear_error(&error);
    }
    g_list_free_full(sources, g_object_unref);
    g_object_unref(registry);
    m_connected = !m_books.isEmpty();
    return *m_connected;
}

std::optional<QByteArray> EDSContactStore::thumbnail(const QString &address)
{
    std::lock_guard guard(m_lock);
    const GText sexp = addressQuery(address);
    std::optional<QByteArray> found;
    for (EBookClient *book : m_books) {
        forContacts(book, sexp.get(), [&](EContact *contact) {
            found = photoData(contact);
            return !found;
        });
        if (found)
            break;
    }
    return found;
}

QList<Address> EDSContactStore::allAddresses()
{
    std::lock_guard guard(m_lock);
    EBookQuery *all = e_book_query_any_field_contains("");
    const GText sexp(e_book_query_to_string(all));
    e_book_query_unref(all);
    QList<Address> addresses;
    for (EBookClient *book : m_books) {
        forContacts(book, sexp.get(), [&](EContact *contact) {
            QStringList parts;
            for (const QString &part : {text(contact, E_CONTACT_GIVEN_NAME), text(contact, E_CONTACT_FAMILY_NAME)})
                if (!part.isEmpty())
                    parts.append(part);
            QString name = parts.join(QLatin1Char(' '));
            if (name.isEmpty())
                name = text(contact, E_CONTACT_ORG);
            GList *emails = static_cast<GList *>(e_contact_get(contact, E_CONTACT_EMAIL));
            for (GList *item = emails; item; item = item->next)
                addresses.append(Address{name, QString::fromUtf8(static_cast<const char *>(item->data))});
            g_list_free_full(emails, g_free);
            return true;
        });
    }
    return addresses;
}

std::shared_ptr<ContactStore> ContactStore::system()
{
    return std::make_shared<EDSContactStore>();
}
