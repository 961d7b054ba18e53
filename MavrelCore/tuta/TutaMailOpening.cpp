#include "tuta/TutaMail.h"

#include "support/Json.h"
#include "support/Logging.h"
#include "tuta/BridgeValue.h"
#include "tuta/TutaMailArguments.h"

#include <QJsonObject>
#include <algorithm>
#include <cmath>

// Reading one mail beyond its list row: details, late inline images, attachments, memberships.

namespace {

// A timing value as a whole number of milliseconds; anything that is no number, or none that
// fits, counts as 0.
qint64 wholeMilliseconds(const QJsonValue &value)
{
    const double number = Json::readNumber(value).value_or(0);
    if (!std::isfinite(number) || std::abs(number) >= 9.2e18)
        return 0;
    return qint64(std::trunc(number));
}

void logTimings(const QJsonValue &answer)
{
    const QJsonValue timings = answer.toObject().value(QStringLiteral("timings"));
    if (!timings.isObject())
        return;
    const QJsonObject entries = timings.toObject();
    QStringList names = entries.keys();
    std::sort(names.begin(), names.end());
    QStringList parts;
    for (const QString &name : names)
        parts.append(name + QLatin1Char('=') + QString::number(wholeMilliseconds(entries.value(name))));
    qCInfo(logTuta, "mail details ms: %s", qUtf8Printable(parts.join(QLatin1Char(' '))));
}

} // namespace

QCoro::Task<MailDetails> TutaMail::details(MailSummary mail, bool images)
{
    const QJsonArray arguments = TutaMailArguments::list(TutaMailArguments::id(mail.id), images);
    const QJsonValue answer = co_await callShim(QStringLiteral("mailDetails"), arguments);
    auto details = BridgeValue::mailDetails(answer);
    if (!details)
        throw LoginError(QStringLiteral("Mail kon niet gelezen worden"));
    logTimings(answer);
    co_return *details;
}

QCoro::Task<MailDetails> TutaMail::images(MailDetails details, MailSummary mail)
{
    if (details.imagesPending != true)
        co_return details;
    const QJsonArray arguments = TutaMailArguments::list(TutaMailArguments::id(mail.id));
    const QJsonObject answer = (co_await callShim(QStringLiteral("mailImages"), arguments)).toObject();
    const auto html = Json::readString(answer.value(QStringLiteral("html")));
    if (!html)
        co_return co_await this->details(mail, true);
    details.html = *html;
    details.htmlWithoutTrackers = Json::readString(answer.value(QStringLiteral("htmlWithoutTrackers")));
    details.imagesPending.reset();
    co_return details;
}

QCoro::Task<> TutaMail::prepareAttachments(MailSummary mail)
{
    const QJsonArray arguments = TutaMailArguments::list(TutaMailArguments::id(mail.id));
    co_await callShim(QStringLiteral("prepareAttachments"), arguments);
}

QCoro::Task<TutaMail::Info> TutaMail::info(Id mailId)
{
    const QJsonArray arguments = TutaMailArguments::list(TutaMailArguments::id(mailId));
    const QJsonValue answer = co_await callShim(QStringLiteral("mailInfo"), arguments);
    const QJsonObject fields = answer.toObject();
    co_return Info{Json::readString(fields.value(QStringLiteral("messageId"))), BridgeValue::idList(fields.value(QStringLiteral("sets"))),
        BridgeValue::mailSummary(fields.value(QStringLiteral("mail")))};
}

QCoro::Task<QByteArray> TutaMail::download(MailAttachment attachment)
{
    const QJsonArray arguments = TutaMailArguments::list(TutaMailArguments::id(attachment.id));
    const auto bytes = BridgeValue::bytes(co_await callShim(QStringLiteral("downloadAttachment"), arguments));
    if (!bytes)
        throw LoginError(QStringLiteral("Bijlage kon niet geladen worden"));
    co_return *bytes;
}
