#include "model/Mailto.h"

#include "support/Utf8.h"

#include <QUrlQuery>
#include <cctype>

namespace Mailto {

namespace {

// Strict percent-decoding: nothing for a "%" without two hex digits or bytes that are not UTF-8.
std::optional<QString> percentDecoded(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray decoded;
    decoded.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '%') {
            decoded += bytes[i];
            continue;
        }
        const QByteArray hex = bytes.mid(i + 1, 2);
        bool ok = hex.size() == 2 && std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(uchar(c)); });
        if (!ok)
            return std::nullopt;
        decoded += char(hex.toInt(&ok, 16));
        i += 2;
    }
    if (!Utf8::isValid(decoded))
        return std::nullopt;
    return QString::fromUtf8(decoded);
}

QString item(const QList<std::pair<QString, QString>> &items, QLatin1StringView key)
{
    for (const auto &[name, value] : items) {
        if (name.toLower() == key)
            return value;
    }
    return {};
}

} // namespace

std::optional<Compose> compose(const QUrl &url)
{
    if (url.scheme().toLower() != QLatin1String("mailto") || !url.isValid())
        return std::nullopt;
    Compose result = Compose::new_();
    // Some senders encode the address twice.
    const QString path = url.path(QUrl::FullyDecoded);
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    QStringList recipients{percentDecoded(path).value_or(path), item(items, QLatin1StringView("to"))};
    recipients.removeAll(QString());
    result.to = recipients.join(QStringLiteral(", "));
    result.cc = item(items, QLatin1StringView("cc"));
    result.bcc = item(items, QLatin1StringView("bcc"));
    result.subject = item(items, QLatin1StringView("subject"));
    result.text = item(items, QLatin1StringView("body"));
    return result;
}

} // namespace Mailto
