#include "model/MailAttachment.h"

#include "support/Json.h"

#include <QHashFunctions>

std::optional<MailAttachment> MailAttachment::fromJson(const QJsonValue &value)
{
    Json::Reader reader(value);
    MailAttachment attachment{
        reader.required<QStringList>(QStringLiteral("id")),
        reader.required<QString>(QStringLiteral("name")),
        reader.required<qint64>(QStringLiteral("size")),
        reader.required<QString>(QStringLiteral("mimeType")),
    };
    if (!reader.ok())
        return std::nullopt;
    return attachment;
}

QJsonValue MailAttachment::toJson() const
{
    return Json::Writer()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("size"), size)
        .set(QStringLiteral("mimeType"), mimeType)
        .object();
}

size_t qHash(const MailAttachment &attachment, size_t seed) noexcept
{
    return qHashMulti(seed, attachment.id, attachment.name, attachment.size, attachment.mimeType);
}
