#pragma once

#include <QString>
#include <optional>

namespace IMAP {

// The display text part of a message as its body structure describes it.
struct TextPart {
    QString path;     // the IMAP section number, "1" for a single-part message
    bool html = false; // text/html rather than text/plain
    QString encoding; // the transfer encoding, lower-cased; "7bit" when the server gave NIL
    std::optional<QString> charset; // as the server gave it; absent when there is none

    bool operator==(const TextPart &) const = default;
};

} // namespace IMAP
