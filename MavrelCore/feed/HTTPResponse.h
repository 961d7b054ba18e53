#pragma once

#include <QByteArray>

// One answer of the feed server: a status and a JSON body, sent once, after which the
// connection closes.
struct HTTPResponse {
    int status = 200;
    QByteArray body; // always JSON

    // {"error":"<message>"}; the message goes in as it is, so it must be plain ASCII without
    // quotes or backslashes (every message the router uses is a fixed lower-case text).
    static HTTPResponse error(int status, const char *message);

    // Status line, the fixed headers and the body.
    QByteArray serialized() const;

    bool operator==(const HTTPResponse &) const = default;
};
