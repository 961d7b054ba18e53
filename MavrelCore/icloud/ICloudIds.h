#pragma once

#include "model/Id.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// The ids of an iCloud account's folders, mails and attachments, apart from the account itself:
//   folder      ["icloud:" + user, folder name]  (the inbox always "INBOX")
//   mail        ["icloud:" + user + "/" + folder name, decimal UID]
//   attachment  [mail id elements joined with "/", decimal index among the leaf parts]
//   feed item   ["icloud-" + base64url(user + "\n" + folder name), decimal UID]
// ICloudMail offers the same under its own name.
struct ICloudIds {
    struct MailRef {
        QString user;
        QString folder;
        quint32 uid = 0;

        bool operator==(const MailRef &) const = default;
    };

    struct AttachmentRef {
        Id mailId;
        qint64 index = 0;

        bool operator==(const AttachmentRef &) const = default;
    };

    static QString idPrefix(); // "icloud:"

    static Id folderId(const QString &user, const QString &folder);
    static Id mailId(const QString &user, const QString &folder, quint32 uid);

    // Present only for two elements: "icloud:" + user + "/" + folder, and a decimal UID that
    // fits 32 bits (a leading "+" allowed). The user ends at the first "/".
    static std::optional<MailRef> parse(const Id &id);

    static std::optional<Id> naxoId(const Id &mailId);
    static std::optional<Id> fromNaxoId(const Id &naxoId);

    static std::optional<AttachmentRef> attachmentRef(const Id &attachmentId);

    // Folder name to the refs of that folder, each list in input order.
    static QHash<QString, QList<MailRef>> groupByFolder(const QList<MailRef> &refs);
};
