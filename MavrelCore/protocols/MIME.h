#pragma once

#include "model/Address.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

// Decoders for the pieces of incoming mail. None of them fails: malformed input gives the best
// text it can, or no result at the level where it breaks.
namespace MIME {

// A header text with its RFC 2047 encoded words decoded.
QString decodeWords(const QString &header);

QByteArray quotedPrintableDecoded(const QByteArray &bytes);

enum class Base64Spaces { Skip, Refuse };

// Standard base64, strictly: the 64 characters of the alphabet, "=" only at the end, a length
// that is a multiple of 4. White space is skipped only when asked for. No result when it does
// not decode.
std::optional<QByteArray> strictBase64(QByteArrayView text, Base64Spaces spaces);

// A base64 body: white space (also Unicode white space) dropped, the rest read as strict standard
// base64. Empty when it does not decode, never a partial result.
QByteArray base64BodyDecoded(QByteArrayView bytes);

// Bytes in a MIME charset (UTF-8 when none is given), as the charset rules say.
QString text(const QByteArray &bytes, const std::optional<QString> &charset);

// UTF-8 with each invalid sequence replaced by U+FFFD.
QString lossyText(const QByteArray &bytes);

// One parameter of a header value such as `text/plain; charset="utf-8"`; `name` in lower case.
std::optional<QString> parameter(const QString &name, const QString &headerValue);

QList<Address> parseAddresses(const QString &headerValue);
std::optional<Address> parseAddress(const QString &text);

} // namespace MIME
