#include "feed/HTTPRequest.h"

#include "support/Decimal.h"
#include "support/Text.h"
#include "support/Utf8.h"

#include <QStringList>

namespace {

// A value that is not a decimal integer (or does not fit one) counts as no length.
qint64 contentLength(const QHash<QString, QString> &headers)
{
    return Decimal::parse<qint64>(QStringView(headers.value(QStringLiteral("content-length")))).value_or(0);
}

} // namespace

std::optional<HTTPRequest> HTTPRequest::parse(QByteArrayView bytes)
{
    static constexpr QByteArrayView headEnd("\r\n\r\n");
    const qsizetype headSize = bytes.indexOf(headEnd);
    if (headSize < 0)
        return std::nullopt;
    const QByteArrayView headBytes = bytes.first(headSize);
    if (!Utf8::isValid(headBytes))
        return std::nullopt;

    const QString head = QString::fromUtf8(headBytes);
    const QStringList lines = head.split(QStringLiteral("\r\n"));
    const QStringList words = lines.first().split(u' ', Qt::SkipEmptyParts);
    if (words.size() != 3)
        return std::nullopt;

    HTTPRequest request;
    request.method = words[0];
    request.path = words[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines[i];
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        request.headers.insert(line.first(colon).toLower(), Text::trimmedSpaces(QStringView(line).sliced(colon + 1)).toString());
    }

    const qint64 length = contentLength(request.headers);
    if (length < 0 || length > maxBodySize)
        return std::nullopt;
    const qsizetype bodyStart = headSize + headEnd.size();
    if (bytes.size() - bodyStart < length)
        return std::nullopt;
    request.body = bytes.sliced(bodyStart, qsizetype(length)).toByteArray();
    return request;
}
