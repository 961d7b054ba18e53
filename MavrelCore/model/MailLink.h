#pragma once

#include <QString>
#include <optional>

// The application's own links to mails.
namespace MailLink {

// RFC 4648 base64url of the text's UTF-8 bytes, without padding.
QString base64url(const QString &text);

// The text back; nothing when it is not base64url or the bytes are not UTF-8.
std::optional<QString> unbase64url(const QString &text);

} // namespace MailLink
