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

// The fields in the order of their keys, as QJsonObject keeps them, so both writers give the
// same bytes.
template<typename Writer>
Writer written(const FeedItem &item, const QString &date)
{
    Writer writer;
    writer.set(QStringLiteral("author"), item.author)
        .set(QStringLiteral("date"), date)
        .set(QStringLiteral("html"), item.html)
        .set(QStringLiteral("id"), item.id)
        .set(QStringLiteral("link"), item.link)
        .set(QStringLiteral("title"), item.title)
        .set(QStringLiteral("unread"), item.unread);
    return writer;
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
    return written<Json::Writer>(*this, *date).object();
}

std::optional<QByteArray> FeedItem::toJsonText() const
{
    const auto date = isoText(this->date);
    if (!date)
        return std::nullopt;
    return written<Json::TextWriter>(*this, *date).text();
}

std::optional<QByteArray> FeedItem::listText(const QList<FeedItem> &items)
{
    QByteArray text;
    text.reserve(items.size() * 256);
    text += '[';
    for (const FeedItem &item : items) {
        const auto itemText = item.toJsonText();
        if (!itemText)
            return std::nullopt;
        if (text.size() > 1)
            text += ',';
        text += *itemText;
    }
    text += ']';
    return text;
}
