#pragma once

#include "support/Date.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// One newsletter as the feed API shows it. Its JSON writes the date in ISO 8601 (UTC, whole
// seconds, "Z"), unlike every stored JSON of the system.
struct FeedItem {
    QString id; // two pieces joined by "/": the two path segments of the item routes
    QString title;
    QString author;
    Date date;
    bool unread = false;
    std::optional<QString> link;
    std::optional<QString> html; // always present on the single-item route

    static std::optional<FeedItem> fromJson(const QJsonValue &value);
    // Undefined when the date has no ISO 8601 form (not finite, or outside the years 1...9999).
    QJsonValue toJson() const;
    // The same as compact text, written straight; nothing where toJson() is undefined.
    std::optional<QByteArray> toJsonText() const;
    // A JSON array of the items' compact text; nothing when one of them has no JSON form.
    static std::optional<QByteArray> listText(const QList<FeedItem> &items);

    bool operator==(const FeedItem &) const = default;
};
