#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

// Where a feed reader finds the server: "mavrel-feed.json" in the application group's folder
// under the user's runtime directory, holding the port and the bearer token.
namespace FeedEndpoint {

// The application group shared with the feed reader (the build setting MAVREL_APP_GROUP).
QString appGroup();
inline constexpr char fileName[] = "mavrel-feed.json";

// The group's folder + the file name; none when the system gives no runtime directory.
std::optional<QString> file();

// The standard base64 of 32 secure random bytes: 44 characters. Throws Crypto::Error when the
// system's random source fails.
QString newToken();

// The content of the file, as compact JSON {"port":…,"token":"…"}.
struct Info {
    quint16 port = 0;
    QString token;

    static std::optional<Info> fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const Info &) const = default;
};

} // namespace FeedEndpoint
