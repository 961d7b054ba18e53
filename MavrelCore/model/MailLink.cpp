#include "model/MailLink.h"

#include "icloud/ICloudIds.h"
#include "model/UrlQuery.h"
#include "support/Decimal.h"
#include "support/Utf8.h"

#include <QByteArray>
#include <QUrlQuery>

namespace MailLink {

namespace {

QUrl currentForm(const QString &path)
{
    QUrl url;
    url.setScheme(QStringLiteral("kelv"));
    url.setHost(QStringLiteral("mavrel"));
    url.setPath(path, QUrl::DecodedMode);
    return url;
}

void addMessageId(QUrlQuery &query, const std::optional<QString> &messageId)
{
    if (messageId && !messageId->isEmpty())
        UrlQuery::add(query, QStringLiteral("m"), base64url(*messageId));
}

std::optional<QUrl> valid(const QUrl &url)
{
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// The path parts after the scheme and host of either form, or nothing for another link.
std::optional<QStringList> pathParts(const QUrl &link)
{
    if (!link.isValid())
        return std::nullopt;
    QStringList parts = link.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (link.scheme() == QLatin1String("mavrel") && link.host() == QLatin1String("mail"))
        return parts;
    if (link.scheme() == QLatin1String("kelv") && link.host() == QLatin1String("mavrel")) {
        if (parts.isEmpty() || parts.first() != QLatin1String("mail"))
            return std::nullopt;
        parts.removeFirst();
        return parts;
    }
    return std::nullopt;
}

bool isIdPart(const QString &part)
{
    return !part.isEmpty() && std::all_of(part.begin(), part.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('_');
    });
}

} // namespace

std::optional<QUrl> kelv(const Id &mailId, const std::optional<QString> &messageId)
{
    if (mailId.size() < 2)
        return std::nullopt;
    QUrl url = currentForm(QStringLiteral("/mail/") + mailId[0] + QLatin1Char('/') + mailId[1]);
    QUrlQuery query;
    addMessageId(query, messageId);
    if (!query.isEmpty())
        url.setQuery(query);
    return valid(url);
}

std::optional<QUrl> kelvICloud(const Id &icloudMailId, const std::optional<QString> &messageId)
{
    const auto ref = ICloudIds::parse(icloudMailId);
    if (!ref)
        return std::nullopt;
    QUrl url = currentForm(QStringLiteral("/mail/icloud/") + QString::number(ref->uid));
    QUrlQuery query;
    UrlQuery::add(query, QStringLiteral("u"), ref->user);
    UrlQuery::add(query, QStringLiteral("f"), ref->folder);
    addMessageId(query, messageId);
    url.setQuery(query);
    return valid(url);
}

std::optional<Id> mailId(const QUrl &link)
{
    const auto parts = pathParts(link);
    if (!parts || parts->size() != 2 || parts->first() == QLatin1String("icloud"))
        return std::nullopt;
    if (!isIdPart(parts->at(0)) || !isIdPart(parts->at(1)))
        return std::nullopt;
    return *parts;
}

std::optional<ICloudTarget> icloudTarget(const QUrl &link)
{
    const auto parts = pathParts(link);
    if (!parts || parts->size() != 2 || parts->first() != QLatin1String("icloud"))
        return std::nullopt;
    const auto uid = Decimal::parse<quint32>(QStringView(parts->at(1)));
    if (!uid)
        return std::nullopt;
    const QUrlQuery query(link);
    const auto user = UrlQuery::value(query, QStringLiteral("u"));
    const auto folder = UrlQuery::value(query, QStringLiteral("f"));
    if (!user || !user->contains(QLatin1Char('@')) || !folder)
        return std::nullopt;
    const auto encodedMessageId = UrlQuery::value(query, QStringLiteral("m"));
    return ICloudTarget{*user, *folder, *uid, encodedMessageId ? unbase64url(*encodedMessageId) : std::nullopt};
}

QString markdown(const QString &subject, const QUrl &link)
{
    QString title = subject.isEmpty() ? QStringLiteral("(geen onderwerp)") : subject;
    title.replace(QLatin1Char('['), QLatin1Char('(')).replace(QLatin1Char(']'), QLatin1Char(')'));
    return QLatin1Char('[') + title + QStringLiteral("](") + link.toString(QUrl::FullyEncoded) + QLatin1Char(')');
}

QString base64url(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QString> unbase64url(const QString &text)
{
    QString standard = text;
    standard.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    while (standard.size() % 4 != 0)
        standard.append(QLatin1Char('='));
    for (const QChar c : standard) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
    }
    const auto decoded = QByteArray::fromBase64Encoding(standard.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !Utf8::isValid(*decoded))
        return std::nullopt;
    return QString::fromUtf8(*decoded);
}

} // namespace MailLink
