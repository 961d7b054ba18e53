#include "model/MailCache.h"

#include "support/Crypto.h"
#include "support/Files.h"
#include "support/Json.h"

#include <QFile>

namespace {

const QString icloudPrefix = QStringLiteral("icloud:");

// A dictionary is a JSON object whose member names are its keys; one bad value fails it.
template<typename T>
std::optional<QHash<QString, T>> readDictionary(const QJsonValue &value, std::optional<T> (*readValue)(const QJsonValue &))
{
    if (!value.isObject())
        return std::nullopt;
    QHash<QString, T> result;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        auto item = readValue(it.value());
        if (!item)
            return std::nullopt;
        result.insert(it.key(), std::move(*item));
    }
    return result;
}

template<typename T>
QByteArray dictionaryText(const QHash<QString, T> &dictionary)
{
    Json::TextWriter writer;
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it)
        writer.set(it.key(), it.value());
    return writer.text();
}

// The compact JSON form, written straight as text: building it as a QJsonObject first took
// most of the time. toJson() reads it back, so the fields are listed here only.
QByteArray compactText(const MailCache &cache)
{
    return Json::TextWriter()
        .setList(QStringLiteral("folders"), cache.folders)
        .set(QStringLiteral("selectedFolder"), cache.selectedFolder)
        .set(QStringLiteral("selectedMail"), cache.selectedMail)
        .setText(QStringLiteral("icloudFolders"), dictionaryText(cache.icloudFolders))
        .setText(QStringLiteral("mails"), dictionaryText(cache.mails))
        .setText(QStringLiteral("unread"), dictionaryText(cache.unread))
        .setText(QStringLiteral("icloudUnread"), dictionaryText(cache.icloudUnread))
        .text();
}

template<typename T>
void removeKeysWithPrefix(QHash<QString, T> &dictionary, const QString &prefix)
{
    dictionary.removeIf([&](const auto &entry) { return entry.key().startsWith(prefix); });
}

} // namespace

void MailCache::store(const QList<MailSummary> &list, const Folder &folder)
{
    mails.insert(folder.entries, list.first(std::min(list.size(), mailsPerFolder)));
}

QList<MailSummary> MailCache::mailsFor(const Folder &folder) const
{
    return mails.value(folder.entries);
}

void MailCache::remove(const QSet<Id> &ids)
{
    for (QList<MailSummary> &list : mails)
        list.removeIf([&](const MailSummary &mail) { return ids.contains(mail.id); });
}

void MailCache::forgetTuta()
{
    mails.removeIf([](const auto &entry) { return !entry.key().startsWith(icloudPrefix); });
    folders.clear();
    unread.clear();
    const bool icloudSelected = selectedFolder && !selectedFolder->id.isEmpty() && selectedFolder->id.first().startsWith(icloudPrefix);
    if (!icloudSelected)
        selectedFolder.reset();
}

void MailCache::forgetICloud(const QString &user)
{
    // The "/" keeps the lists of a user whose name merely begins with this one.
    const QString prefix = icloudPrefix + user + QLatin1Char('/');
    removeKeysWithPrefix(mails, prefix);
    removeKeysWithPrefix(icloudUnread, prefix);
    icloudFolders.remove(user);
    if (selectedFolder && selectedFolder->icloudUser() == user)
        selectedFolder.reset();
}

QByteArray MailCache::sealed(const QByteArray &key) const
{
    return Crypto::seal(compactText(*this), key);
}

MailCache MailCache::open(const QByteArray &sealed, const QByteArray &key)
{
    const QByteArray json = Crypto::open(sealed, key);
    const std::optional<QJsonValue> value = Json::parse(json);
    std::optional<MailCache> cache = value ? fromJson(*value) : std::nullopt;
    if (!cache)
        throw Error(QStringLiteral("cache onleesbaar"));
    return std::move(*cache);
}

std::optional<MailCache> MailCache::load(const QString &path, const QByteArray &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    try {
        return open(file.readAll(), key);
    } catch (const DescribedError &) {
        return std::nullopt;
    }
}

void MailCache::save(const QString &path, const QByteArray &key) const
{
    Files::writeAtomically(path, sealed(key), Files::Access::Private);
}

std::optional<MailCache> MailCache::fromJson(const QJsonValue &value)
{
    Json::Reader reader(value);
    MailCache cache;
    cache.folders = reader.requiredList<Folder>(QStringLiteral("folders"));
    const QJsonObject &object = reader.object();
    auto icloudFolders = readDictionary(object.value(QStringLiteral("icloudFolders")), &Json::readList<Folder>);
    auto mails = readDictionary(object.value(QStringLiteral("mails")), &Json::readList<MailSummary>);
    auto unread = readDictionary(object.value(QStringLiteral("unread")), &Json::readInteger);
    auto icloudUnread = readDictionary(object.value(QStringLiteral("icloudUnread")), &Json::readInteger);
    cache.selectedFolder = reader.optional<Folder>(QStringLiteral("selectedFolder"));
    cache.selectedMail = reader.optional<QStringList>(QStringLiteral("selectedMail"));
    if (!reader.ok() || !icloudFolders || !mails || !unread || !icloudUnread)
        return std::nullopt;
    cache.icloudFolders = std::move(*icloudFolders);
    cache.mails = std::move(*mails);
    cache.unread = std::move(*unread);
    cache.icloudUnread = std::move(*icloudUnread);
    return cache;
}

QJsonValue MailCache::toJson() const
{
    return Json::parse(compactText(*this)).value();
}
