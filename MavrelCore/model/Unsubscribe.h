#pragma once

#include <QJsonValue>
#include <QUrl>
#include <optional>

// How a mail can be unsubscribed from.
struct Unsubscribe {
    enum class Kind {
        post,   // one-click unsubscribe by an HTTP POST (RFC 8058), after the user confirms
        get,    // a web page that is opened
        mailto, // a mail that is composed
    };

    Kind kind = Kind::get;
    QUrl url;

    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const QString &raw);

    static std::optional<Unsubscribe> fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const Unsubscribe &) const = default;
};
