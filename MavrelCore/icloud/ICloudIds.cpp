#include "icloud/ICloudIds.h"

#include "model/MailLink.h"
#include "support/Decimal.h"

namespace {

const QString naxoPrefix = QStringLiteral("icloud-");

} // namespace

QString ICloudIds::idPrefix()
{
    return QStringLiteral("icloud:");
}

Id ICloudIds::folderId(const QString &user, const QString &folder)
{
    return {idPrefix() + user, folder};
}

Id ICloudIds::mailId(const QString &user, const QString &folder, quint32 uid)
{
    return {idPrefix() + user + QLatin1Char('/') + folder, QString::number(uid)};
}

std::optional<ICloudIds::MailRef> ICloudIds::parse(const Id &id)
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

std::optional<Id> ICloudIds::naxoId(const Id &id)
{
    const auto ref = parse(id);
    if (!ref)
        return std::nullopt;
    return Id{naxoPrefix + MailLink::base64url(ref->user + QLatin1Char('\n') + ref->folder), QString::number(ref->uid)};
}

std::optional<Id> ICloudIds::fromNaxoId(const Id &naxo)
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

std::optional<ICloudIds::AttachmentRef> ICloudIds::attachmentRef(const Id &attachmentId)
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

QHash<QString, QList<ICloudIds::MailRef>> ICloudIds::groupByFolder(const QList<MailRef> &refs)
{
    QHash<QString, QList<MailRef>> groups;
    for (const MailRef &ref : refs)
        groups[ref.folder].append(ref);
    return groups;
}
