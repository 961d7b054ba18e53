#pragma once

#include <QString>

// Mailbox names in modified UTF-7 (RFC 3501, section 5.1.3).
namespace IMAP {

// A name as the server lists it, as display text; pieces that do not decode stay as they are.
QString decodeMailbox(const QString &name);

// A display name as the server expects it. Encodes by code point, so that a name the server
// listed (combining marks included) comes back exactly as the server spells it.
QString encodeMailbox(const QString &name);

} // namespace IMAP
