#pragma once

#include "model/Folder.h"
#include "model/Id.h"
#include "support/Date.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// The snoozed mails with their wake-up times, kept in a JSON file that is rewritten whole after
// every change. Loading never fails: an unreadable file gives an empty store, and is moved
// aside before the first write so that the wake-up times it holds are not overwritten.
struct SnoozeStore {
    struct Entry {
        Id mailId; // the mail as it is now, in the snooze folder
        Date until;
        std::optional<QString> messageId;

        static std::optional<Entry> fromJson(const QJsonValue &value);
        QJsonValue toJson() const;

        bool operator==(const Entry &) const = default;
    };

    // The folder where snoozed mails wait.
    static QString folderName() { return Folder::laterName(); }

    // Without a file the store lives in memory only.
    explicit SnoozeStore(std::optional<QString> file = std::nullopt);

    QList<Entry> entries; // in the order they were snoozed
    std::optional<QString> file;

    std::optional<Date> until(const Id &mailId) const;
    // Replaces the mail's entries by one new entry at the end, then saves.
    void snooze(const Id &mailId, Date until, const std::optional<QString> &messageId = std::nullopt);
    // Deletes every entry of the mail, then saves.
    void remove(const Id &mailId);
    // The entries due at or before the date, earliest first.
    QList<Entry> due(Date at) const;
    std::optional<Date> next() const;

private:
    void save();
    bool moveUnreadableFileAside();

    bool m_unreadableFile = false; // the file exists but did not read: keep it until moved aside
};
