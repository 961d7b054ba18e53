#include "Keychain.h"

#include "support/Crypto.h"
#include "support/Logging.h"

#include <QJsonDocument>
#include <algorithm>

// GLib's headers use `signals` as a name; Qt defines it as a keyword.
#undef signals
#include <libsecret/secret.h>

namespace {

const QString sessionAccount = QStringLiteral("session");
const QString cacheKeyAccount = QStringLiteral("cache-key");
const QString legacyICloudAccount = QStringLiteral("icloud");
const QString icloudPrefix = QStringLiteral("icloud:");

// Items are matched on service and account only, whichever schema wrote them.
const SecretSchema &schema()
{
    static const SecretSchema itemSchema = {
        MAVREL_BUNDLE_ID ".Secret",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
    };
    return itemSchema;
}

class ErrorSlot {
public:
    ErrorSlot() = default;
    ErrorSlot(const ErrorSlot &) = delete;
    ErrorSlot &operator=(const ErrorSlot &) = delete;
    ~ErrorSlot()
    {
        if (m_error)
            g_error_free(m_error);
    }

    GError **out() { return &m_error; }
    bool isSet() const { return m_error != nullptr; }
    QString text() const { return m_error ? QString::fromUtf8(m_error->message) : QString(); }

private:
    GError *m_error = nullptr;
};

template<typename T>
class Ref {
public:
    explicit Ref(T *object = nullptr) : m_object(object) {}
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    ~Ref()
    {
        if (m_object)
            g_object_unref(m_object);
    }
    T *get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T *m_object;
};

// A list of items found by a search, each with its own reference.
class Items {
public:
    explicit Items(GList *list) : m_list(list) {}
    Items(const Items &) = delete;
    Items &operator=(const Items &) = delete;
    ~Items() { g_list_free_full(m_list, g_object_unref); }

    template<typename Each>
    void forEach(Each each) const
    {
        for (GList *node = m_list; node; node = node->next)
            each(static_cast<SecretItem *>(node->data));
    }
    SecretItem *first() const { return m_list ? static_cast<SecretItem *>(m_list->data) : nullptr; }

private:
    GList *m_list;
};

class Attributes {
public:
    Attributes(const QString &service, const std::optional<QString> &account)
        : m_table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free))
    {
        g_hash_table_insert(m_table, g_strdup("service"), g_strdup(service.toUtf8().constData()));
        if (account)
            g_hash_table_insert(m_table, g_strdup("account"), g_strdup(account->toUtf8().constData()));
    }
    Attributes(const Attributes &) = delete;
    Attributes &operator=(const Attributes &) = delete;
    ~Attributes() { g_hash_table_unref(m_table); }

    GHashTable *get() const { return m_table; }

private:
    GHashTable *m_table;
};

// The Secret Service with an open session, or ReadError.
Ref<SecretService> connect()
{
    ErrorSlot error;
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error.out());
    if (!service)
        throw Keychain::ReadError(QStringLiteral("Secret Service niet bereikbaar: ") + error.text());
    return Ref<SecretService>(service);
}

// The secret of the item with this service and account; none when there is no such item.
std::optional<QByteArray> read(const QString &service, const QString &account)
{
    const Ref<SecretService> secrets = connect();
    const Attributes attributes(service, account);
    ErrorSlot error;
    const Items items(secret_service_search_sync(secrets.get(), &schema(), attributes.get(),
        SecretSearchFlags(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr, error.out()));
    if (error.isSet())
        throw Keychain::ReadError(QStringLiteral("sleutelbos niet leesbaar: ") + error.text());
    SecretItem *item = items.first();
    if (!item)
        return std::nullopt;
    if (secret_item_get_locked(item))
        throw Keychain::ReadError(QStringLiteral("sleutelbos is vergrendeld"));
    SecretValue *value = secret_item_get_secret(item);
    if (!value)
        throw Keychain::ReadError(QStringLiteral("geheim niet geladen"));
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    QByteArray secret(bytes, qsizetype(length));
    secret_value_unref(value);
    return secret;
}

QString objectPath(SecretItem *item)
{
    return QString::fromUtf8(g_dbus_proxy_get_object_path(G_DBUS_PROXY(item)));
}

// Deletes the items with this service and account, except the one at `keep`.
void removeItems(SecretService *secrets, const QString &service, const QString &account, const QString &keep = {})
{
    const Attributes attributes(service, account);
    ErrorSlot error;
    const Items items(secret_service_search_sync(secrets, &schema(), attributes.get(), SECRET_SEARCH_ALL, nullptr, error.out()));
    if (error.isSet()) {
        qCWarning(logSession, "keychain delete failed: %s", qUtf8Printable(error.text()));
        return;
    }
    items.forEach([&](SecretItem *item) {
        if (objectPath(item) == keep)
            return;
        ErrorSlot deleteError;
        if (!secret_item_delete_sync(item, nullptr, deleteError.out()))
            qCWarning(logSession, "keychain delete failed: %s", qUtf8Printable(deleteError.text()));
    });
}

void remove(const QString &service, const QString &account)
{
    try {
        const Ref<SecretService> secrets = connect();
        removeItems(secrets.get(), service, account);
    } catch (const Keychain::ReadError &error) {
        qCWarning(logSession, "keychain delete failed: %s", qUtf8Printable(error.description()));
    }
}

// Writes the item first and only then removes older ones, so a failed write loses nothing.
bool write(const QString &service, const QString &account, const QString &label, const QByteArray &secret, const char *contentType)
{
    try {
        const Ref<SecretService> secrets = connect();
        ErrorSlot error;
        const Ref<SecretCollection> collection(secret_collection_for_alias_sync(secrets.get(), SECRET_COLLECTION_DEFAULT,
            SECRET_COLLECTION_NONE, nullptr, error.out()));
        if (!collection) {
            qCWarning(logSession, "keychain write failed: %s", error.isSet() ? qUtf8Printable(error.text()) : "no default collection");
            return false;
        }
        const Attributes attributes(service, account);
        SecretValue *value = secret_value_new(secret.constData(), gssize(secret.size()), contentType);
        const Ref<SecretItem> item(secret_item_create_sync(collection.get(), &schema(), attributes.get(), label.toUtf8().constData(),
            value, SECRET_ITEM_CREATE_REPLACE, nullptr, error.out()));
        secret_value_unref(value);
        if (!item) {
            qCWarning(logSession, "keychain write failed: %s", qUtf8Printable(error.text()));
            return false;
        }
        removeItems(secrets.get(), service, account, objectPath(item.get()));
        return true;
    } catch (const Keychain::ReadError &error) {
        qCWarning(logSession, "keychain write failed: %s", qUtf8Printable(error.description()));
        return false;
    }
}

// The account names of every item of the service.
QStringList accounts(const QString &service)
{
    const Ref<SecretService> secrets = connect();
    const Attributes attributes(service, std::nullopt);
    ErrorSlot error;
    const Items items(secret_service_search_sync(secrets.get(), &schema(), attributes.get(), SECRET_SEARCH_ALL, nullptr, error.out()));
    if (error.isSet())
        throw Keychain::ReadError(QStringLiteral("sleutelbos niet leesbaar: ") + error.text());
    QStringList names;
    items.forEach([&](SecretItem *item) {
        GHashTable *found = secret_item_get_attributes(item);
        if (const auto *account = static_cast<const char *>(g_hash_table_lookup(found, "account")))
            names.append(QString::fromUtf8(account));
        g_hash_table_unref(found);
    });
    return names;
}

// The item's secret as a JSON object; none when it is missing or holds anything else.
std::optional<QJsonObject> readObject(const QString &service, const QString &account)
{
    const std::optional<QByteArray> data = read(service, account);
    if (!data)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*data);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

Keychain::Keychain(QString service, QString olderService) : m_service(std::move(service)), m_olderService(std::move(olderService)) {}

QString Keychain::icloudAccountName(const QString &user)
{
    return icloudPrefix + user.toLower();
}

Keychain::CacheKey Keychain::cacheKey() const
{
    std::optional<QByteArray> stored;
    try {
        stored = read(m_service, cacheKeyAccount);
    } catch (const ReadError &error) {
        qCWarning(logSession, "cache key unreadable, this run uses a key in memory only: %s", qUtf8Printable(error.description()));
        return {Crypto::randomBytes(cacheKeySize), false};
    }
    if (stored && stored->size() == cacheKeySize)
        return {*stored, true};
    const QByteArray key = Crypto::randomBytes(cacheKeySize);
    const bool written = write(m_service, cacheKeyAccount, QStringLiteral("Mavrel (sleutel lokale cache)"), key, "application/octet-stream");
    return {key, written};
}

std::optional<QJsonObject> Keychain::loadSession(const QString &service) const
{
    return readObject(service, sessionAccount);
}

std::optional<QJsonObject> Keychain::session() const
{
    if (auto current = loadSession(m_service))
        return current;
    auto older = loadSession(m_olderService);
    if (!older)
        return std::nullopt;
    if (saveSession(*older))
        remove(m_olderService, sessionAccount);
    return older;
}

bool Keychain::saveSession(const QJsonObject &credentials) const
{
    return write(m_service, sessionAccount, QStringLiteral("Mavrel (Tuta-sessie)"), compactJson(credentials), "application/json");
}

void Keychain::deleteSession() const
{
    remove(m_service, sessionAccount);
}

std::optional<Keychain::ICloudAccount> Keychain::icloudCredentials(const QString &account) const
{
    const std::optional<QJsonObject> read = readObject(m_service, account);
    if (!read)
        return std::nullopt;
    const QJsonObject &object = *read;
    if (!std::all_of(object.begin(), object.end(), [](const QJsonValue &value) { return value.isString(); }))
        return std::nullopt;
    if (!object.contains(QLatin1String("user")) || !object.contains(QLatin1String("password")))
        return std::nullopt;
    return ICloudAccount{object.value(QLatin1String("user")).toString(), object.value(QLatin1String("password")).toString()};
}

bool Keychain::saveICloud(const QString &user, const QString &password) const
{
    const QJsonObject object{{QStringLiteral("user"), user}, {QStringLiteral("password"), password}};
    return write(m_service, icloudAccountName(user), QStringLiteral("Mavrel (iCloud Mail ") + user + u')', compactJson(object), "application/json");
}

void Keychain::delete_(const QString &account) const
{
    remove(m_service, account);
}

QList<Keychain::ICloudAccount> Keychain::icloudAccounts() const
{
    try {
        if (const auto legacy = icloudCredentials(legacyICloudAccount)) {
            if (saveICloud(legacy->user, legacy->password))
                delete_(legacyICloudAccount);
        }
    } catch (const ReadError &error) {
        qCWarning(logSession, "legacy icloud item unreadable: %s", qUtf8Printable(error.description()));
    }

    QStringList names;
    try {
        names = accounts(m_service);
    } catch (const ReadError &error) {
        qCWarning(logSession, "icloud accounts unreadable: %s", qUtf8Printable(error.description()));
        return {};
    }
    names.erase(std::remove_if(names.begin(), names.end(), [](const QString &name) { return !name.startsWith(icloudPrefix); }), names.end());
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());

    QList<ICloudAccount> found;
    for (const QString &name : std::as_const(names)) {
        try {
            if (auto account = icloudCredentials(name))
                found.append(*account);
        } catch (const ReadError &error) {
            qCWarning(logSession, "icloud account unreadable: %s", qUtf8Printable(error.description()));
        }
    }
    return found;
}
