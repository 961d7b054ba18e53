#include "feed/FeedItem.h"

#include "support/Json.h"

#include <QDateTime>
#include <cmath>

namespace {

std::optional<QString> isoText(Date date)
{
    const double seconds = std::floor(date.secondsSince1970()); // whole seconds, earlier side
    constexpr double limit = 1e12; // far beyond the years ISO 8601 writes with four digits
    if (!std::isfinite(seconds) || std::abs(seconds) > limit)
        return std::nullopt;
    const QString text = QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC).toString(Qt::ISODate);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<Date> isoDate(const QJsonValue &value)
{
    const auto text = Json::readString(value);
    if (!text)
        return std::nullopt;
    const QDateTime dateTime = QDateTime::fromString(*text, Qt::ISODate);
    if (!dateTime.isValid() || dateTime.timeSpec() == Qt::LocalTime) // a zone designator is required
        return std::nullopt;
    return Date::fromDateTime(dateTime);
}

} // namespace

std::optional<FeedItem> FeedItem::fromJson(const QJsonValue &value)
{
    Json::Reader reader(value);
    FeedItem item;
    item.id = reader.required<QString>(QStringLiteral("id"));
    item.title = reader.required<QString>(QStringLiteral("title"));
    item.author = reader.required<QString>(QStringLiteral("author"));
    const auto date = isoDate(reader.object().value(QStringLiteral("date")));
    item.unread = reader.required<bool>(QStringLiteral("unread"));
    item.link = reader.optional<QString>(QStringLiteral("link"));
    item.html = reader.optional<QString>(QStringLiteral("html"));
    if (!reader.ok() || !date)
        return std::nullopt;
    item.date = *date;
    return item;
}

QJsonValue FeedItem::toJson() const
{
    const auto date = isoText(this->date);
    if (!date)
        return QJsonValue(QJsonValue::Undefined);
    return Json::Writer()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("title"), title)
        .set(QStringLiteral("author"), author)
        .set(QStringLiteral("date"), *date)
        .set(QStringLiteral("unread"), unread)
        .set(QStringLiteral("link"), link)
        .set(QStringLiteral("html"), html)
        .object();
}
