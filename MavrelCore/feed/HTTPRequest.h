#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <optional>

// One request as the feed server reads it: a request line, headers and a body of fixed length.
struct HTTPRequest {
    static constexpr qsizetype maxBodySize = 65536;

    QString method; // the first word of the request line, case kept
    QString path;   // the second word, query included
    QHash<QString, QString> headers; // names lower-cased, values trimmed; the last line of a name wins
    QByteArray body; // exactly Content-Length bytes

    // A request once `bytes` hold a whole one. No result both while more must arrive and when the
    // head is unusable (not UTF-8, no three-word request line, a length outside 0...65536); the
    // server treats both alike. Bytes after the body are ignored.
    static std::optional<HTTPRequest> parse(QByteArrayView bytes);

    bool operator==(const HTTPRequest &) const = default;
};
