#pragma once

#include <QString>
#include <optional>

// One mailbox of the server's LIST response.
struct IMAPFolder {
    QString name;      // the decoded mailbox name
    QString delimiter; // the hierarchy delimiter
    std::optional<QString> specialUse; // the special-use attribute in lower case, such as "\sent"
    bool selectable = true;

    bool operator==(const IMAPFolder &) const = default;
};
