#include "model/MailSummary.h"

#include "icloud/ICloudIds.h"
#include "support/Json.h"

#include <QHashFunctions>

QString MailSummary::sender() const
{
    return senderName.isEmpty() ? senderAddress : senderName;
}

MailSummary MailSummary::with(bool newUnread) const
{
    MailSummary copy = *this;
    copy.unread = newUnread;
    return copy;
}

bool MailSummary::isICloud() const
{
    return ICloudIds::parse(id).has_value();
}

std::optional<MailSummary> MailSummary::fromJson(const QJsonValue &value)
{
    Json::Reader reader(value);
    MailSummary mail;
    mail.id = reader.required<QStringList>(QStringLiteral("id"));
    mail.subject = reader.required<QString>(QStringLiteral("subject"));
    mail.senderName = reader.required<QString>(QStringLiteral("senderName"));
    mail.senderAddress = reader.required<QString>(QStringLiteral("senderAddress"));
    mail.received = reader.required<Date>(QStringLiteral("received"));
    mail.unread = reader.required<bool>(QStringLiteral("unread"));
    mail.isNewsletter = reader.withDefault(QStringLiteral("isNewsletter"), false);
    mail.replied = reader.withDefault(QStringLiteral("replied"), false);
    mail.forwarded = reader.withDefault(QStringLiteral("forwarded"), false);
    mail.hasAttachments = reader.withDefault(QStringLiteral("hasAttachments"), false);
    mail.preview = reader.optional<QString>(QStringLiteral("preview"));
    if (!reader.ok())
        return std::nullopt;
    return mail;
}

namespace {

// The one list of fields, for both writers.
template<typename Writer>
Writer written(const MailSummary &mail)
{
    Writer writer;
    writer.set(QStringLiteral("id"), mail.id)
        .set(QStringLiteral("subject"), mail.subject)
        .set(QStringLiteral("senderName"), mail.senderName)
        .set(QStringLiteral("senderAddress"), mail.senderAddress)
        .set(QStringLiteral("received"), mail.received)
        .set(QStringLiteral("unread"), mail.unread)
        .set(QStringLiteral("isNewsletter"), mail.isNewsletter)
        .set(QStringLiteral("replied"), mail.replied)
        .set(QStringLiteral("forwarded"), mail.forwarded)
        .set(QStringLiteral("hasAttachments"), mail.hasAttachments)
        .set(QStringLiteral("preview"), mail.preview);
    return writer;
}

} // namespace

QJsonValue MailSummary::toJson() const
{
    return written<Json::Writer>(*this).object();
}

QByteArray MailSummary::toJsonText() const
{
    return written<Json::TextWriter>(*this).text();
}

size_t qHash(const MailSummary &mail, size_t seed) noexcept
{
    return qHashMulti(seed, mail.id, mail.subject, mail.senderName, mail.senderAddress, mail.received, mail.unread,
        mail.isNewsletter, mail.replied, mail.forwarded, mail.hasAttachments, mail.preview.value_or(QString()), mail.preview.has_value());
}
