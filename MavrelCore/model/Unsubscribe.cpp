#include "model/Unsubscribe.h"

#include "support/Json.h"

QString Unsubscribe::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::post: return QStringLiteral("post");
    case Kind::get: return QStringLiteral("get");
    case Kind::mailto: return QStringLiteral("mailto");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<Unsubscribe::Kind> Unsubscribe::kindFromRawValue(const QString &raw)
{
    for (Kind kind : {Kind::post, Kind::get, Kind::mailto}) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

std::optional<Unsubscribe> Unsubscribe::fromJson(const QJsonValue &value)
{
    Json::Reader reader(value);
    const auto kind = kindFromRawValue(reader.required<QString>(QStringLiteral("kind")));
    const QUrl url = reader.required<QUrl>(QStringLiteral("url"));
    if (!reader.ok() || !kind)
        return std::nullopt;
    return Unsubscribe{*kind, url};
}

QJsonValue Unsubscribe::toJson() const
{
    return Json::Writer().set(QStringLiteral("kind"), rawValue(kind)).set(QStringLiteral("url"), url).object();
}
