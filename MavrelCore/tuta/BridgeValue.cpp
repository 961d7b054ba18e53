#include "tuta/BridgeValue.h"

#include "model/Preview.h"
#include "protocols/MIME.h"
#include "support/Json.h"

#include <QJsonArray>
#include <QJsonObject>

namespace BridgeValue {
namespace {

QString textOr(const QJsonObject &object, const QString &key, const QString &fallback = {})
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : fallback;
}

std::optional<QString> optionalText(const QJsonObject &object, const QString &key)
{
    return Json::readString(object.value(key));
}

// Only a real boolean counts here; texts such as "true" do not.
bool realBool(const QJsonObject &object, const QString &key)
{
    return Json::readBool(object.value(key)).value_or(false);
}

qint64 integerOr(const QJsonObject &object, const QString &key, qint64 fallback)
{
    return Json::readInteger(object.value(key)).value_or(fallback);
}

// The elements of a list that `read` accepts, in order; a missing or non-list value is empty.
template<typename T, typename Read>
QList<T> readable(const QJsonValue &value, Read read)
{
    QList<T> result;
    for (const QJsonValue &element : value.toArray()) {
        if (auto item = read(element))
            result.append(std::move(*item));
    }
    return result;
}

std::optional<QUrl> urlWithScheme(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

bool isWebScheme(const QString &scheme)
{
    const QString lower = scheme.toLower();
    return lower == QLatin1String("https") || lower == QLatin1String("http");
}

} // namespace

std::optional<Date> date(const QJsonValue &value)
{
    const auto milliseconds = Json::readNumber(value.toObject().value(QStringLiteral("$date")));
    if (!value.isObject() || !milliseconds)
        return std::nullopt;
    return Date::fromMillisecondsSince1970(*milliseconds);
}

std::optional<QByteArray> bytes(const QJsonValue &value)
{
    const auto text = Json::readString(value.toObject().value(QStringLiteral("$bytes")));
    if (!value.isObject() || !text)
        return std::nullopt;
    // toLatin1 turns every non-Latin-1 character into "?", which the decoder refuses.
    return MIME::strictBase64(text->toLatin1(), MIME::Base64Spaces::Refuse);
}

QJsonValue bytesValue(const QByteArray &data)
{
    return QJsonObject{{QStringLiteral("$bytes"), QString::fromLatin1(data.toBase64())}};
}

bool bool_(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: {
        const QString text = value.toString();
        return text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    case QJsonValue::Bool: return value.toBool();
    case QJsonValue::Double: return value.toDouble() != 0;
    default: return false;
    }
}

QString typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Undefined: return QStringLiteral("nil");
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Double: return QStringLiteral("number");
    case QJsonValue::String: return QStringLiteral("string");
    default: return QStringLiteral("other");
    }
}

std::optional<Id> idPair(const QJsonValue &value)
{
    const auto texts = Json::readStringList(value);
    if (!texts || texts->size() != 2)
        return std::nullopt;
    return *texts;
}

QList<Id> idList(const QJsonValue &value)
{
    return readable<Id>(value, idPair);
}

std::optional<Address> address(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const auto mailAddress = optionalText(object, QStringLiteral("address"));
    if (!mailAddress)
        return std::nullopt;
    return Address{textOr(object, QStringLiteral("name")), *mailAddress};
}

std::optional<MailAttachment> attachment(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const auto id = idPair(object.value(QStringLiteral("id")));
    if (!id)
        return std::nullopt;
    return MailAttachment{*id, textOr(object, QStringLiteral("name"), QStringLiteral("bijlage")),
        integerOr(object, QStringLiteral("size"), 0),
        textOr(object, QStringLiteral("mimeType"), QStringLiteral("application/octet-stream"))};
}

std::optional<Unsubscribe> unsubscribe(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // The type is compared exactly: "POST" is no kind.
    const auto kind = Unsubscribe::kindFromRawValue(textOr(object, QStringLiteral("type")));
    const auto url = urlWithScheme(textOr(object, QStringLiteral("url")));
    if (!kind || !url)
        return std::nullopt;
    const bool schemeFits = *kind == Unsubscribe::Kind::mailto ? url->scheme().toLower() == QLatin1String("mailto") : isWebScheme(url->scheme());
    if (!schemeFits)
        return std::nullopt;
    return Unsubscribe{*kind, *url};
}

std::optional<QUrl> webURL(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const auto url = urlWithScheme(value.toString());
    if (!url || !isWebScheme(url->scheme()))
        return std::nullopt;
    return url;
}

std::optional<Folder> folder(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const auto id = idPair(object.value(QStringLiteral("_id")));
    const auto entries = optionalText(object, QStringLiteral("entries"));
    const auto kind = Folder::kindFromRawValue(textOr(object, QStringLiteral("folderType")));
    if (!id || !entries || !kind)
        return std::nullopt;
    return Folder{*id, textOr(object, QStringLiteral("name")), *kind, *entries, idPair(object.value(QStringLiteral("parentFolder")))};
}

std::optional<MailSummary> mailSummary(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const auto id = idPair(object.value(QStringLiteral("_id")));
    if (!id)
        return std::nullopt;
    MailSummary mail;
    mail.id = *id;
    mail.subject = textOr(object, QStringLiteral("subject"));
    const QJsonObject sender = object.value(QStringLiteral("sender")).toObject();
    mail.senderName = textOr(sender, QStringLiteral("name"));
    mail.senderAddress = textOr(sender, QStringLiteral("address"));
    mail.received = date(object.value(QStringLiteral("receivedDate"))).value_or(distantPast);
    mail.unread = bool_(object.value(QStringLiteral("unread")));
    mail.isNewsletter = bool_(object.value(QStringLiteral("listUnsubscribe")));
    const QString replyType = textOr(object, QStringLiteral("replyType"));
    mail.replied = replyType == QLatin1String("1") || replyType == QLatin1String("3");
    mail.forwarded = replyType == QLatin1String("2") || replyType == QLatin1String("3");
    mail.hasAttachments = !object.value(QStringLiteral("attachments")).toArray().isEmpty();
    return mail;
}

std::optional<MailDetails> mailDetails(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    MailDetails details;
    details.html = textOr(object, QStringLiteral("html"));
    details.hasExternalContent = realBool(object, QStringLiteral("hasExternalContent"));
    details.sent = date(object.value(QStringLiteral("sentDate")));
    details.to = readable<Address>(object.value(QStringLiteral("to")), address);
    details.cc = readable<Address>(object.value(QStringLiteral("cc")), address);
    details.replyTo = readable<Address>(object.value(QStringLiteral("replyTo")), address);
    details.attachments = readable<MailAttachment>(object.value(QStringLiteral("attachments")), attachment);
    details.allAttachmentIds = idList(object.value(QStringLiteral("allAttachmentIds")));
    details.remoteImages = integerOr(object, QStringLiteral("remoteImages"), 0);
    details.trackers = integerOr(object, QStringLiteral("trackers"), 0);
    details.cleanedLinks = integerOr(object, QStringLiteral("cleanedLinks"), 0);
    details.unsubscribe = unsubscribe(object.value(QStringLiteral("unsubscribe")));
    details.htmlWithoutTrackers = optionalText(object, QStringLiteral("htmlWithoutTrackers"));
    details.looksLikeNewsletter = realBool(object, QStringLiteral("looksLikeNewsletter"));
    details.bodyUnsubscribe = webURL(object.value(QStringLiteral("bodyUnsubscribe")));
    if (const auto preview = optionalText(object, QStringLiteral("preview")))
        details.preview = Preview::clean(*preview);
    details.isDraft = realBool(object, QStringLiteral("isDraft"));
    details.imagesPending = Json::readBool(object.value(QStringLiteral("imagesPending")));
    return details;
}

} // namespace BridgeValue
