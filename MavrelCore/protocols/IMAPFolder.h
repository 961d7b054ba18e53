#pragma once

#include <QString>
#include <QHashFunctions>
#include <optional>

// One mailbox of the server's LIST response.
struct IMAPFolder {
    QString name;      // the decoded mailbox name
    QString delimiter; // the hierarchy delimiter
    std::optional<QString> specialUse; // the special-use attribute in lower case, such as "\sent"
    bool selectable = true;

    bool isInbox() const { return name.toUpper() == QLatin1String("INBOX"); }

    bool operator==(const IMAPFolder &) const = default;
};

inline size_t qHash(const IMAPFolder &folder, size_t seed = 0) noexcept
{
    return qHashMulti(seed, folder.name, folder.delimiter, folder.specialUse.value_or(QString()), folder.specialUse.has_value(), folder.selectable);
}
