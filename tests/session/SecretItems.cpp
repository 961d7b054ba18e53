#include "SecretItems.h"

#undef signals
#include <libsecret/secret.h>

namespace SecretItems {
namespace {

const SecretSchema &otherSchema()
{
    static const SecretSchema schema = {
        "org.example.Other",
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    };
    return schema;
}

GHashTable *attributes(const QString &service, const QString &account)
{
    GHashTable *table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(table, g_strdup("service"), g_strdup(service.toUtf8().constData()));
    if (!account.isEmpty())
        g_hash_table_insert(table, g_strdup("account"), g_strdup(account.toUtf8().constData()));
    return table;
}

} // namespace

void add(const QString &service, const QString &account, const QByteArray &secret, const QString &label)
{
    GHashTable *table = attributes(service, account);
    SecretValue *value = secret_value_new(secret.constData(), gssize(secret.size()), "application/octet-stream");
    GError *error = nullptr;
    SecretService *secrets = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    SecretCollection *collection = secrets ? secret_collection_for_alias_sync(secrets, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error) : nullptr;
    // Not replacing: a second item of the same attributes stays beside the first.
    SecretItem *item = collection ? secret_item_create_sync(collection, &otherSchema(), table, label.toUtf8().constData(), value, SECRET_ITEM_CREATE_NONE, nullptr, &error) : nullptr;
    if (error) {
        qWarning("test item not stored: %s", error->message);
        g_error_free(error);
    }
    if (item)
        g_object_unref(item);
    if (collection)
        g_object_unref(collection);
    if (secrets)
        g_object_unref(secrets);
    secret_value_unref(value);
    g_hash_table_unref(table);
}

QList<Item> find(const QString &service, const QString &account)
{
    GHashTable *table = attributes(service, account);
    GError *error = nullptr;
    SecretService *secrets = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    GList *items = secrets ? secret_service_search_sync(secrets, nullptr, table,
        SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr, &error) : nullptr;
    QList<Item> found;
    for (GList *node = items; node; node = node->next) {
        auto *item = static_cast<SecretItem *>(node->data);
        Item read;
        gchar *label = secret_item_get_label(item);
        read.label = QString::fromUtf8(label);
        g_free(label);
        GHashTable *itemAttributes = secret_item_get_attributes(item);
        GHashTableIter iter;
        gpointer key = nullptr;
        gpointer value = nullptr;
        g_hash_table_iter_init(&iter, itemAttributes);
        while (g_hash_table_iter_next(&iter, &key, &value))
            read.attributes.insert(QString::fromUtf8(static_cast<const char *>(key)), QString::fromUtf8(static_cast<const char *>(value)));
        g_hash_table_unref(itemAttributes);
        if (SecretValue *secret = secret_item_get_secret(item)) {
            gsize length = 0;
            const gchar *bytes = secret_value_get(secret, &length);
            read.secret = QByteArray(bytes, qsizetype(length));
            secret_value_unref(secret);
        }
        found.append(read);
    }
    g_list_free_full(items, g_object_unref);
    if (error)
        g_error_free(error);
    if (secrets)
        g_object_unref(secrets);
    g_hash_table_unref(table);
    return found;
}

bool lock()
{
    GError *error = nullptr;
    SecretService *secrets = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    SecretCollection *collection = secrets ? secret_collection_for_alias_sync(secrets, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error) : nullptr;
    bool done = false;
    if (collection) {
        GList *objects = g_list_append(nullptr, collection);
        done = secret_service_lock_sync(secrets, objects, nullptr, nullptr, &error) == 1;
        g_list_free(objects);
        g_object_unref(collection);
    }
    if (error)
        g_error_free(error);
    if (secrets)
        g_object_unref(secrets);
    return done;
}

} // namespace SecretItems
