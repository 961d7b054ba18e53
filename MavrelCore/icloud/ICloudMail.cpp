#include "icloud/ICloudMail.h"

namespace {

bool isInboxName(const QString &name)
{
    return name.toUpper() == QLatin1String("INBOX");
}

} // namespace

QString ICloudMail::newArchiveName()
{
    return QStringLiteral("Archive");
}

std::optional<Folder> ICloudMail::folder(const IMAPFolder &listed, const QString &user)
{
    if (!listed.selectable)
        return std::nullopt;
    Folder::Kind kind = Folder::Kind::custom;
    const QString specialUse = listed.specialUse.value_or(QString());
    if (isInboxName(listed.name)) {
        kind = Folder::Kind::inbox;
    } else if (specialUse == QLatin1String("\\sent")) {
        kind = Folder::Kind::sent;
    } else if (specialUse == QLatin1String("\\trash")) {
        kind = Folder::Kind::trash;
    } else if (specialUse == QLatin1String("\\archive")) {
        kind = Folder::Kind::archive;
    } else if (specialUse == QLatin1String("\\junk")) {
        kind = Folder::Kind::spam;
    } else if (specialUse == QLatin1String("\\drafts")) {
        kind = Folder::Kind::draft;
    } else if (specialUse == QLatin1String("\\all") || specialUse == QLatin1String("\\flagged")) {
        return std::nullopt;
    } else if (archiveRank(listed.name) < 99) {
        kind = Folder::Kind::archive;
    }
    const QString idName = isInboxName(listed.name) ? QStringLiteral("INBOX") : listed.name;
    return Folder{folderId(user, idName), listed.name, kind, idPrefix() + user + QLatin1Char('/') + listed.name, std::nullopt};
}

int ICloudMail::archiveRank(const QString &name)
{
    const QString lower = name.toLower();
    if (lower == QLatin1String("archive"))
        return 0;
    if (lower == QLatin1String("archief"))
        return 1;
    if (lower == QLatin1String("archived"))
        return 2;
    return 99;
}

QList<Folder> ICloudMail::buildFolders(const QList<IMAPFolder> &listed, const QString &user)
{
    QList<std::pair<IMAPFolder, Folder>> pairs;
    for (const IMAPFolder &entry : listed) {
        if (auto mapped = folder(entry, user))
            pairs.append({entry, *mapped});
    }

    const IMAPFolder *chosen = nullptr;
    int archives = 0;
    for (const auto &[entry, mapped] : pairs) {
        if (mapped.kind != Folder::Kind::archive)
            continue;
        ++archives;
        if (!chosen) {
            chosen = &entry;
        } else if (chosen->specialUse != QStringLiteral("\\archive")
            && (entry.specialUse == QStringLiteral("\\archive") || archiveRank(entry.name) < archiveRank(chosen->name))) {
            chosen = &entry;
        }
    }

    QList<Folder> result;
    result.reserve(pairs.size());
    for (auto &[entry, mapped] : pairs) {
        if (archives >= 2 && mapped.kind == Folder::Kind::archive && !(entry == *chosen))
            mapped.kind = Folder::Kind::custom;
        result.append(mapped);
    }
    return result;
}
