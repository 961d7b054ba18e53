#pragma once

#include "model/Address.h"
#include "support/Date.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// Header lines as (name, value) pairs, in message order, names in their own letter case.
using MIMEHeaders = QList<std::pair<QString, QString>>;

// An incoming RFC 5322 message: its top-level header lines and its MIME tree flattened into the
// leaf parts in document order. Everything else is worked out on demand. Parsing never fails.
struct MIMEMessage {
    struct Part {
        MIMEHeaders headers;
        QByteArray body; // still in its transfer encoding
        std::optional<qint64> size; // the expected decoded size when the body was not fetched

        std::optional<QString> header(const QString &name) const;
        std::optional<QString> parameter(const QString &name, const QString &headerName) const;
        QString contentType() const;
        std::optional<QString> contentID() const;
        QByteArray decoded() const;
        QString text() const;
        std::optional<QString> filename() const;
        bool isAttachment() const;
    };

    MIMEHeaders headers;
    QList<Part> parts;

    MIMEMessage() = default;
    MIMEMessage(MIMEHeaders headers, QList<Part> parts) : headers(std::move(headers)), parts(std::move(parts)) {}
    explicit MIMEMessage(const QByteArray &data);

    std::optional<QString> header(const QString &name) const;
    QString subject() const;
    std::optional<Date> date() const;
    QList<Address> addresses(const QString &headerName) const;
    QString html() const;
    QList<Part> inline_() const;
    QList<Part> attachments() const;
};

namespace MIME {

// Multiparts nested deeper than this stay one opaque part, so no message can exhaust the stack.
constexpr int maximumMultipartDepth = 50;

// The header pairs and the body of a message or body part.
std::pair<MIMEHeaders, QByteArray> splitHeaders(const QByteArray &data);
QList<MIMEMessage::Part> leafParts(const MIMEHeaders &headers, const QByteArray &body);
// The body parts of a multipart body, always with LF line ends.
QList<QByteArray> splitMultipart(QByteArrayView body, const QString &boundary);
std::optional<QString> header(const QString &name, const MIMEHeaders &headers);
// The part to show: the first HTML part that is no attachment, else the first such plain-text part.
std::optional<qsizetype> displayPartIndex(const QList<MIMEMessage::Part> &parts);
QString html(const QList<MIMEMessage::Part> &parts);
QList<MIMEMessage::Part> inlineParts(const QList<MIMEMessage::Part> &parts);
// An RFC 5322 date with a numeric zone; a trailing comment such as "(CEST)" is ignored.
std::optional<Date> parseDate(const QString &text);

} // namespace MIME
