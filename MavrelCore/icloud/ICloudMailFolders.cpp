// The account's folders: the list, its own named folders, the archive and the unread counts.
#include "icloud/ICloudMail.h"

namespace {

// A folder just created by us, as the server would list it.
IMAPFolder created(const QString &name)
{
    return IMAPFolder{name, QStringLiteral("/"), std::nullopt, true};
}

bool showsUnreadCount(Folder::Kind kind)
{
    using Kind = Folder::Kind;
    return kind == Kind::inbox || kind == Kind::custom || kind == Kind::archive || kind == Kind::spam;
}

} // namespace

QCoro::Task<QList<Folder>> ICloudMail::folders()
{
    QList<Folder> result;
    co_await run([&](IMAPClient &client) -> QCoro::Task<> {
        result = buildFolders(co_await client.folders(), m_user);
    });
    co_return result;
}

QCoro::Task<Folder> ICloudMail::ownFolder(QString name)
{
    Folder result;
    co_await run([&](IMAPClient &client) -> QCoro::Task<> {
        const auto listed = co_await client.folders();
        for (const IMAPFolder &entry : listed) {
            if (entry.name != name)
                continue;
            if (auto existing = folder(entry, m_user)) {
                result = *existing;
                co_return;
            }
            break;
        }
        co_await client.create(name);
        result = *folder(created(name), m_user);
    });
    co_return result;
}

QCoro::Task<Folder> ICloudMail::archiveFolder(QList<Folder> known)
{
    const auto keep = weak_from_this().lock();
    QList<IMAPFolder> listed;
    co_await run([&](IMAPClient &client) -> QCoro::Task<> { listed = co_await client.folders(); });
    for (const IMAPFolder &entry : listed) {
        if (entry.specialUse == QLatin1String("\\archive")) {
            if (auto marked = folder(entry, m_user))
                co_return *marked;
        }
    }
    for (const Folder &candidate : known) {
        if (candidate.kind == Folder::Kind::archive)
            co_return candidate;
    }
    co_await run([&](IMAPClient &client) -> QCoro::Task<> { co_await client.create(newArchiveName()); });
    co_return *folder(created(newArchiveName()), m_user);
}

QCoro::Task<QHash<QString, qint64>> ICloudMail::unreadCounts(QList<Folder> shown)
{
    QHash<QString, qint64> counts;
    co_await run([&](IMAPClient &client) -> QCoro::Task<> {
        counts.clear();
        for (const Folder &folder : shown) {
            if (showsUnreadCount(folder.kind))
                counts.insert(folder.entries, co_await client.unseen(folder.name));
        }
    });
    co_return counts;
}
