#include "icloud/ICloudMail.h"

#include "model/MailLink.h"
#include "support/Decimal.h"

namespace {

const QString naxoPrefix = QStringLiteral("icloud-");

bool isInboxName(const QString &name)
{
    return name.toUpper() == QLatin1String("INBOX");
}

} // namespace

QString ICloudMail::idPrefix()
{
    return QStringLiteral("icloud:");
}

QString ICloudMail::newArchiveName()
{
    return QStringLiteral("Archive");
}

Id ICloudMail::folderId(const QString &user, const QString &folder)
{
    return {idPrefix() + user, folder};
}

Id ICloudMail::mailId(const QString &user, const QString &folder, quint32 uid)
{
    return {idPrefix() + user + QLatin1Char('/') + folder, QString::number(uid)};
}

std::optional<ICloudMail::MailRef> ICloudMail::parse(const Id &id)
{
    if (id.size() != 2 || !id[0].startsWith(idPrefix()))
        return std::nullopt;
    const auto uid = Decimal::parse<quint32>(QStringView(id[1]));
    if (!uid)
        return std::nullopt;
    const qsizetype slash = id[0].indexOf(QLatin1Char('/'), idPrefix().size());
    if (slash < 0)
        return std::nullopt;
    return MailRef{id[0].mid(idPrefix().size(), slash - idPrefix().size()), id[0].mid(slash + 1), *uid};
}

std::optional<Id> ICloudMail::naxoId(const Id &id)
{
    const auto ref = parse(id);
    if (!ref)
        return std::nullopt;
    return Id{naxoPrefix + MailLink::base64url(ref->user + QLatin1Char('\n') + ref->folder), QString::number(ref->uid)};
}

std::optional<Id> ICloudMail::fromNaxoId(const Id &naxo)
{
    if (naxo.size() != 2 || !naxo[0].startsWith(naxoPrefix))
        return std::nullopt;
    const auto uid = Decimal::parse<quint32>(QStringView(naxo[1]));
    if (!uid)
        return std::nullopt;
    const auto decoded = MailLink::unbase64url(naxo[0].mid(naxoPrefix.size()));
    if (!decoded)
        return std::nullopt;
    qsizetype start = 0;
    while (start < decoded->size() && decoded->at(start) == QLatin1Char('\n'))
        ++start;
    const qsizetype newline = decoded->indexOf(QLatin1Char('\n'), start);
    if (newline < 0)
        return std::nullopt;
    const QString user = decoded->mid(start, newline - start);
    const QString folder = decoded->mid(newline + 1);
    if (user.isEmpty() || folder.isEmpty())
        return std::nullopt;
    return mailId(user, folder, *uid);
}

std::optional<ICloudMail::AttachmentRef> ICloudMail::attachmentRef(const Id &attachmentId)
{
    if (attachmentId.size() != 2)
        return std::nullopt;
    const auto index = Decimal::parse<qint64>(QStringView(attachmentId[1]));
    if (!index)
        return std::nullopt;
    const qsizetype slash = attachmentId[0].lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return std::nullopt;
    const Id mail{attachmentId[0].left(slash), attachmentId[0].mid(slash + 1)};
    if (!parse(mail))
        return std::nullopt;
    return AttachmentRef{mail, *index};
}

QHash<QString, QList<ICloudMail::MailRef>> ICloudMail::groupByFolder(const QList<MailRef> &refs)
{
    QHash<QString, QList<MailRef>> groups;
    for (const MailRef &ref : refs)
        groups[ref.folder].append(ref);
    return groups;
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
