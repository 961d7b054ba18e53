#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace IMAP {

// One leaf part of a message as its body structure describes it, with header lines made up
// from the structure so that text, inline images and attachments can be told apart unfetched.
struct Leaf {
    QString path; // the IMAP section number
    QList<QPair<QString, QString>> headers;
    qint64 size = 0; // the expected decoded size in bytes

    bool operator==(const Leaf &) const = default;
};

} // namespace IMAP
