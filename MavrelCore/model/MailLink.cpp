#include "model/MailLink.h"

#include "support/Utf8.h"

#include <QByteArray>

namespace MailLink {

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
