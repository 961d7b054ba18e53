#include "feed/FeedEndpoint.h"

#include "support/Crypto.h"
#include "support/Json.h"

#include <QStandardPaths>

namespace FeedEndpoint {

QString appGroup()
{
    return QStringLiteral(MAVREL_APP_GROUP);
}

std::optional<QString> file()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return std::nullopt;
    return runtime + u'/' + appGroup() + u'/' + QLatin1String(fileName);
}

QString newToken()
{
    return QString::fromLatin1(Crypto::randomBytes(32).toBase64());
}

std::optional<Info> Info::fromJson(const QJsonValue &value)
{
    Json::Reader reader(value);
    const qint64 port = reader.required<qint64>(QStringLiteral("port"));
    const QString token = reader.required<QString>(QStringLiteral("token"));
    if (!reader.ok() || port < 0 || port > 65535)
        return std::nullopt;
    return Info{quint16(port), token};
}

QJsonValue Info::toJson() const
{
    return Json::Writer().set(QStringLiteral("port"), qint64(port)).set(QStringLiteral("token"), token).object();
}

} // namespace FeedEndpoint
