#include "model/Folder.h"

#include "icloud/ICloudIds.h"
#include "support/Json.h"
#include "support/NaturalOrder.h"

#include <QHashFunctions>
#include <algorithm>

namespace {

constexpr Folder::Kind allKinds[] = {
    Folder::Kind::custom, Folder::Kind::inbox, Folder::Kind::sent, Folder::Kind::trash, Folder::Kind::archive, Folder::Kind::spam,
    Folder::Kind::draft, Folder::Kind::all, Folder::Kind::label, Folder::Kind::imported, Folder::Kind::scheduled,
};

bool isTopLevelCustom(const Folder &folder, const QString &name)
{
    return folder.kind == Folder::Kind::custom && !folder.parent && folder.name == name;
}

// Position in the folder column: the order table, with the two special custom folders right
// after the inbox.
double sortKey(const Folder &folder)
{
    if (isTopLevelCustom(folder, Folder::newsletterName()))
        return 0.1;
    if (isTopLevelCustom(folder, Folder::laterName()))
        return 0.2;
    switch (folder.kind) {
    case Folder::Kind::inbox: return 0;
    case Folder::Kind::draft: return 1;
    case Folder::Kind::scheduled: return 2;
    case Folder::Kind::sent: return 3;
    case Folder::Kind::archive: return 4;
    case Folder::Kind::spam: return 5;
    case Folder::Kind::trash: return 6;
    default: return 7;
    }
}

} // namespace

QString Folder::rawValue(Kind kind)
{
    return QString::number(int(kind));
}

std::optional<Folder::Kind> Folder::kindFromRawValue(const QString &raw)
{
    for (Kind kind : allKinds) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

QString Folder::newsletterName()
{
    return QStringLiteral("Nieuwsbrieven");
}

QString Folder::laterName()
{
    return QStringLiteral("Later");
}

QString Folder::displayName() const
{
    if (*this == unifiedInbox())
        return QStringLiteral("Alle inboxen");
    if (*this == unifiedFeed())
        return QStringLiteral("Alle nieuwsbrieven");
    switch (kind) {
    case Kind::inbox: return QStringLiteral("Inbox");
    case Kind::sent: return QStringLiteral("Verzonden");
    case Kind::trash: return QStringLiteral("Prullenbak");
    case Kind::archive: return QStringLiteral("Archief");
    case Kind::spam: return QStringLiteral("Spam");
    case Kind::draft: return QStringLiteral("Concepten");
    case Kind::scheduled: return QStringLiteral("Gepland");
    case Kind::custom:
    case Kind::all:
    case Kind::label:
    case Kind::imported:
        return name;
    }
    Q_UNREACHABLE();
    return name;
}

bool Folder::isUnified() const
{
    return !id.isEmpty() && id.first() == QLatin1String("unified");
}

bool Folder::isFeed() const
{
    return isTopLevelCustom(*this, newsletterName());
}

bool Folder::isLater() const
{
    return isTopLevelCustom(*this, laterName());
}

bool Folder::isMain() const
{
    switch (kind) {
    case Kind::inbox:
    case Kind::sent:
    case Kind::trash:
    case Kind::archive:
        return true;
    case Kind::custom:
        break;
    default:
        return false;
    }
    if (parent)
        return false;
    if (name == newsletterName())
        return true;
    if (isICloud())
        return false;
    return name == laterName();
}

bool Folder::deletesFinally() const
{
    return kind == Kind::trash || kind == Kind::spam;
}

bool Folder::isICloud() const
{
    return !id.isEmpty() && id.first().startsWith(ICloudIds::idPrefix());
}

std::optional<QString> Folder::icloudUser() const
{
    if (!isICloud())
        return std::nullopt;
    return id.first().mid(ICloudIds::idPrefix().size());
}

const Folder &Folder::unifiedInbox()
{
    static const Folder folder{{QStringLiteral("unified"), QStringLiteral("inbox")}, QStringLiteral("Inbox"), Kind::inbox,
        QStringLiteral("unified:inbox"), std::nullopt};
    return folder;
}

const Folder &Folder::unifiedFeed()
{
    static const Folder folder{{QStringLiteral("unified"), QStringLiteral("feed")}, QStringLiteral("Nieuwsbrieven"), Kind::custom,
        QStringLiteral("unified:feed"), std::nullopt};
    return folder;
}

QList<Folder> Folder::sorted(const QList<Folder> &folders)
{
    struct Keyed {
        double key;
        QString displayName;
        Folder folder;
    };
    std::vector<Keyed> keyed;
    for (const Folder &folder : folders) {
        if (folder.kind == Kind::all || folder.kind == Kind::label || folder.kind == Kind::imported)
            continue;
        keyed.push_back({sortKey(folder), folder.displayName(), folder});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.key != b.key)
            return a.key < b.key;
        return NaturalOrder::compare(a.displayName, b.displayName) < 0;
    });
    QList<Folder> result;
    result.reserve(qsizetype(keyed.size()));
    for (Keyed &entry : keyed)
        result.append(std::move(entry.folder));
    return result;
}

std::optional<Folder> Folder::fromJson(const QJsonValue &value)
{
    Json::Reader reader(value);
    Folder folder;
    folder.id = reader.required<QStringList>(QStringLiteral("id"));
    folder.name = reader.required<QString>(QStringLiteral("name"));
    const auto kind = kindFromRawValue(reader.required<QString>(QStringLiteral("kind")));
    folder.entries = reader.required<QString>(QStringLiteral("entries"));
    folder.parent = reader.optional<QStringList>(QStringLiteral("parent"));
    if (!reader.ok() || !kind)
        return std::nullopt;
    folder.kind = *kind;
    return folder;
}

QJsonValue Folder::toJson() const
{
    return Json::Writer()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("kind"), rawValue(kind))
        .set(QStringLiteral("entries"), entries)
        .set(QStringLiteral("parent"), parent)
        .object();
}

size_t qHash(Folder::Kind kind, size_t seed) noexcept
{
    return qHash(Folder::rawValue(kind), seed);
}

size_t qHash(const Folder &folder, size_t seed) noexcept
{
    return qHashMulti(seed, folder.id, folder.name, folder.kind, folder.entries, folder.parent.value_or(Id()), folder.parent.has_value());
}
