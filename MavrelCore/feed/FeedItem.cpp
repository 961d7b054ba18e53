#include "feed/FeedItem.h"

#include "support/Json.h"

#include <QDateTime>
#include <cmath>

namespace {

// Year, month and day on the proleptic Gregorian calendar of a day counted from 1970-01-01,
// the year counted astronomically (0 is 1 BC).
struct Civil {
    qint64 year;
    int month;
    int day;
};

Civil civilFromDays(qint64 days)
{
    days += 719468; // from 0000-03-01, so that a leap day ends each cycle
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153; // 0 is March
    const int day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

char *writeDigits(char *out, qint64 value, int count)
{
    for (int i = count - 1; i >= 0; --i, value /= 10)
        out[i] = char('0' + value % 10);
    return out + count;
}

// "2024-09-03T12:05:09Z": what QDateTime writes as Qt::ISODate in UTC, written by hand because
// Qt's formatting took most of a feed request. Nothing outside the years 1...9999 (Qt has no
// year 0 and writes no ISO form before it).
std::optional<QString> isoText(Date date)
{
    const double seconds = std::floor(date.secondsSince1970()); // whole seconds, earlier side
    constexpr double limit = 1e12; // far beyond the years ISO 8601 writes with four digits
    if (!std::isfinite(seconds) || std::abs(seconds) > limit)
        return std::nullopt;
    constexpr qint64 secondsPerDay = 86400;
    const qint64 whole = qint64(seconds);
    const qint64 days = whole >= 0 ? whole / secondsPerDay : -((-whole + secondsPerDay - 1) / secondsPerDay);
    const qint64 inDay = whole - days * secondsPerDay;
    const Civil civil = civilFromDays(days);
    if (civil.year < 1 || civil.year > 9999)
        return std::nullopt;
    char text[20];
    char *out = writeDigits(text, civil.year, 4);
    *out++ = '-';
    out = writeDigits(out, civil.month, 2);
    *out++ = '-';
    out = writeDigits(out, civil.day, 2);
    *out++ = 'T';
    out = writeDigits(out, inDay / 3600, 2);
    *out++ = ':';
    out = writeDigits(out, inDay / 60 % 60, 2);
    *out++ = ':';
    out = writeDigits(out, inDay % 60, 2);
    *out++ = 'Z';
    return QString::fromLatin1(text, out - text);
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

constexpr qsizetype textCapacity = 512; // a listed item with room to escape its texts

// The fields in the order of their keys, as QJsonObject keeps them, so both writers give the
// same bytes.
template<typename Writer>
Writer written(Writer writer, const FeedItem &item, const QString &date)
{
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
    return written(Json::Writer(), *this, *date).object();
}

std::optional<QByteArray> FeedItem::toJsonText() const
{
    const auto date = isoText(this->date);
    if (!date)
        return std::nullopt;
    return written(Json::TextWriter(textCapacity), *this, *date).text();
}

std::optional<QByteArray> FeedItem::listText(const QList<FeedItem> &items)
{
    QByteArray text;
    text.reserve(items.size() * 200); // what a listed item takes, about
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
