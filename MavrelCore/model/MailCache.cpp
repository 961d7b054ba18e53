#include "model/MailCache.h"

#include "support/Crypto.h"
#include "support/Files.h"
#include "support/Json.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentMap>

namespace {

const QString icloudPrefix = QStringLiteral("icloud:");

// The lists are the bulk of a cache and independent of each other, so dictionaries are decoded
// and encoded value by value side by side on the global thread pool (the calling thread takes
// part, so this also works from a pool thread).

// A dictionary is a JSON object whose member names are its keys; one bad value fails it.
template<typename T>
std::optional<QHash<QString, T>> readDictionary(const QJsonValue &value, std::optional<T> (*readValue)(const QJsonValue &))
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    QList<std::pair<QString, QJsonValue>> members;
    members.reserve(object.size());
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        members.append({it.key(), it.value()});
    const auto values = QtConcurrent::blockingMapped<QList<std::optional<T>>>(
        members, [readValue](const std::pair<QString, QJsonValue> &member) { return readValue(member.second); });
    QHash<QString, T> result;
    result.reserve(members.size());
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (!values[i])
            return std::nullopt;
        result.insert(members[i].first, std::move(*values[i]));
    }
    return result;
}

template<typename T>
QByteArray dictionaryText(const QHash<QString, T> &dictionary)
{
    const QStringList keys = dictionary.keys();
    const auto texts = QtConcurrent::blockingMapped<QList<QByteArray>>(keys, [&dictionary](const QString &key) {
        if constexpr (std::is_same_v<T, qint64>)
            return Json::compact(Json::write(dictionary.value(key)));
        else
            return Json::compact(Json::writeList(dictionary.value(key)));
    });
    Json::TextWriter writer;
    for (qsizetype i = 0; i < keys.size(); ++i)
        writer.setText(keys[i], texts[i]);
    return writer.text();
}

// The compact JSON form; toJson() reads it back, so the fields are listed here only.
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
    const std::optional<QJsonValue> value = Json::parseSpread(json);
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
