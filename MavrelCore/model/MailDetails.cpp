#include "model/MailDetails.h"

#include "support/Json.h"

std::optional<MailDetails> MailDetails::fromJson(const QJsonValue &value)
{
    Json::Reader reader(value);
    MailDetails details;
    details.html = reader.required<QString>(QStringLiteral("html"));
    details.hasExternalContent = reader.required<bool>(QStringLiteral("hasExternalContent"));
    details.sent = reader.optional<Date>(QStringLiteral("sent"));
    details.to = reader.requiredList<Address>(QStringLiteral("to"));
    details.cc = reader.requiredList<Address>(QStringLiteral("cc"));
    details.replyTo = reader.requiredList<Address>(QStringLiteral("replyTo"));
    details.attachments = reader.requiredList<MailAttachment>(QStringLiteral("attachments"));
    details.allAttachmentIds = reader.requiredList<QStringList>(QStringLiteral("allAttachmentIds"));
    details.remoteImages = reader.required<qint64>(QStringLiteral("remoteImages"));
    details.trackers = reader.required<qint64>(QStringLiteral("trackers"));
    details.cleanedLinks = reader.required<qint64>(QStringLiteral("cleanedLinks"));
    details.unsubscribe = reader.optional<Unsubscribe>(QStringLiteral("unsubscribe"));
    details.htmlWithoutTrackers = reader.optional<QString>(QStringLiteral("htmlWithoutTrackers"));
    details.looksLikeNewsletter = reader.required<bool>(QStringLiteral("looksLikeNewsletter"));
    details.bodyUnsubscribe = reader.optional<QUrl>(QStringLiteral("bodyUnsubscribe"));
    details.preview = reader.optional<QString>(QStringLiteral("preview"));
    details.isDraft = reader.required<bool>(QStringLiteral("isDraft"));
    details.imagesPending = reader.optional<bool>(QStringLiteral("imagesPending"));
    if (!reader.ok())
        return std::nullopt;
    return details;
}

QJsonValue MailDetails::toJson() const
{
    return Json::Writer()
        .set(QStringLiteral("html"), html)
        .set(QStringLiteral("hasExternalContent"), hasExternalContent)
        .set(QStringLiteral("sent"), sent)
        .setList(QStringLiteral("to"), to)
        .setList(QStringLiteral("cc"), cc)
        .setList(QStringLiteral("replyTo"), replyTo)
        .setList(QStringLiteral("attachments"), attachments)
        .setList(QStringLiteral("allAttachmentIds"), allAttachmentIds)
        .set(QStringLiteral("remoteImages"), remoteImages)
        .set(QStringLiteral("trackers"), trackers)
        .set(QStringLiteral("cleanedLinks"), cleanedLinks)
        .set(QStringLiteral("unsubscribe"), unsubscribe)
        .set(QStringLiteral("htmlWithoutTrackers"), htmlWithoutTrackers)
        .set(QStringLiteral("looksLikeNewsletter"), looksLikeNewsletter)
        .set(QStringLiteral("bodyUnsubscribe"), bodyUnsubscribe)
        .set(QStringLiteral("preview"), preview)
        .set(QStringLiteral("isDraft"), isDraft)
        .set(QStringLiteral("imagesPending"), imagesPending)
        .object();
}
