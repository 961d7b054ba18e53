// An iCloud mail as shown: the web client's sanitizer cleans the HTML and finds the trackers;
// dates, addresses and attachments come from the message itself.
#include "icloud/ICloudMail.h"

#include "tuta/BridgeCalls.h"
#include "tuta/BridgeValue.h"

#include <QJsonObject>
#include <QSet>

namespace {

QString headerText(const MIMEHeaders &headers)
{
    QStringList lines;
    for (const auto &[name, value] : headers)
        lines.append(name + QStringLiteral(": ") + value);
    return lines.join(QLatin1Char('\n'));
}

QJsonArray loadedImages(const QList<MIMEMessage::Part> &images)
{
    QJsonArray result;
    for (const MIMEMessage::Part &image : images) {
        const auto cid = image.contentID();
        if (!cid || image.body.isEmpty())
            continue;
        result.append(QJsonObject{
            {QStringLiteral("cid"), *cid},
            {QStringLiteral("mimeType"), image.contentType()},
            {QStringLiteral("base64"), QString::fromLatin1(image.decoded().toBase64())},
        });
    }
    return result;
}

qint64 count(const QJsonObject &result, const QString &key)
{
    const QJsonValue value = result.value(key);
    return value.isDouble() ? value.toInteger() : 0;
}

std::optional<QString> optionalText(const QJsonObject &result, const QString &key)
{
    const QJsonValue value = result.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

} // namespace

QCoro::Task<MailDetails> ICloudMail::details(MIMEMessage message, Id id, BridgeCalls &bridge)
{
    const QList<MIMEMessage::Part> images = message.inline_();
    // Built before the await: GCC 12 cannot keep an initializer list across one.
    const QJsonArray arguments{message.html(), headerText(message.headers), loadedImages(images)};
    const auto answer = co_await bridge.shim(QStringLiteral("sanitizeMail"), arguments);
    const QJsonObject result = answer ? answer->toObject() : QJsonObject();

    QSet<QString> shownInline;
    bool imagesPending = false;
    for (const MIMEMessage::Part &image : images) {
        if (const auto cid = image.contentID())
            shownInline.insert(*cid);
        imagesPending = imagesPending || image.body.isEmpty();
    }

    MailDetails details;
    details.html = result.value(QStringLiteral("html")).toString();
    details.hasExternalContent = result.value(QStringLiteral("hasExternalContent")).toBool();
    if (const auto date = message.header(QStringLiteral("Date")))
        details.sent = MIME::parseDate(*date);
    details.to = message.addresses(QStringLiteral("To"));
    details.cc = message.addresses(QStringLiteral("Cc"));
    details.replyTo = message.addresses(QStringLiteral("Reply-To"));
    const QString joinedId = id.join(QLatin1Char('/'));
    for (qsizetype i = 0; i < message.parts.size(); ++i) {
        const MIMEMessage::Part &part = message.parts[i];
        const auto cid = part.contentID();
        const bool listed = part.isAttachment() || (cid && !part.contentType().startsWith(QLatin1String("text/")));
        if (!listed || (cid && shownInline.contains(*cid)))
            continue;
        const MailAttachment attachment{{joinedId, QString::number(i)}, part.filename().value_or(QStringLiteral("bijlage")),
                                        part.size.value_or(part.decoded().size()), part.contentType()};
        details.attachments.append(attachment);
        details.allAttachmentIds.append(attachment.id);
    }
    details.remoteImages = count(result, QStringLiteral("remoteImages"));
    details.trackers = count(result, QStringLiteral("trackers"));
    details.cleanedLinks = count(result, QStringLiteral("cleanedLinks"));
    details.unsubscribe = BridgeValue::unsubscribe(result.value(QStringLiteral("unsubscribe")));
    details.htmlWithoutTrackers = optionalText(result, QStringLiteral("htmlWithoutTrackers"));
    details.looksLikeNewsletter = result.value(QStringLiteral("looksLikeNewsletter")).toBool();
    details.bodyUnsubscribe = BridgeValue::webURL(result.value(QStringLiteral("bodyUnsubscribe")));
    if (imagesPending)
        details.imagesPending = true;
    co_return details;
}
