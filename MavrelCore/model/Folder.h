#pragma once

#include "model/Id.h"

#include <QJsonValue>
#include <QList>
#include <optional>

// A folder of any account.
struct Folder {
    // Special-use kind; one numbering for both account kinds.
    enum class Kind { custom, inbox, sent, trash, archive, spam, draft, all, label, imported, scheduled };

    Id id;
    QString name;   // the account's own name of the folder
    Kind kind = Kind::custom;
    QString entries; // the key of the folder's mail list
    std::optional<Id> parent; // absent for a top-level folder

    static QString rawValue(Kind kind); // "0" to "10"
    static std::optional<Kind> kindFromRawValue(const QString &raw);

    // The Dutch name in the folder column.
    QString displayName() const;

    bool isUnified() const;
    bool isFeed() const;  // the top-level newsletter folder
    bool isLater() const; // the top-level snooze folder
    bool isMain() const;  // shown directly in the folder column, not folded away
    bool deletesFinally() const; // deleting here deletes for good instead of moving to the trash

    bool isICloud() const;
    std::optional<QString> icloudUser() const;

    // The two names that carry meaning for top-level custom folders.
    static QString newsletterName(); // "Nieuwsbrieven"
    static QString laterName();      // "Later"

    static const Folder &unifiedInbox();
    static const Folder &unifiedFeed();

    // An account's folders in the order of the folder column (see Folder.cpp).
    static QList<Folder> sorted(const QList<Folder> &folders);

    static std::optional<Folder> fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const Folder &) const = default;
};

size_t qHash(const Folder &folder, size_t seed = 0) noexcept;
size_t qHash(Folder::Kind kind, size_t seed = 0) noexcept;
