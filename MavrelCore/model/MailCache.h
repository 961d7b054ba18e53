#pragma once

#include "model/Folder.h"
#include "model/Id.h"
#include "model/MailSummary.h"
#include "support/DescribedError.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// The snapshot the main window fills from at start: every account's folders, the head of each
// list that was shown, the unread counters and the last selection. Written sealed with AES-GCM.
struct MailCache {
    // Thrown by open() when the sealed bytes hold no cache.
    class Error : public DescribedError {
    public:
        using DescribedError::DescribedError;
    };

    static constexpr qsizetype mailsPerFolder = 50;

    QList<Folder> folders;                     // the Tuta account's folders
    QHash<QString, QList<Folder>> icloudFolders; // per iCloud user
    QHash<QString, QList<MailSummary>> mails;  // per list key, newest first
    QHash<QString, qint64> unread;             // Tuta counters per folder element id
    QHash<QString, qint64> icloudUnread;       // iCloud counters per list key
    std::optional<Folder> selectedFolder;
    std::optional<Id> selectedMail;

    // Keeps the first mailsPerFolder of the list under the folder's list key.
    void store(const QList<MailSummary> &list, const Folder &folder);
    // The list under the folder's list key, or an empty list.
    QList<MailSummary> mailsFor(const Folder &folder) const;
    // Takes the mails out of every list; the lists themselves stay, also when emptied.
    void remove(const QSet<Id> &ids);
    void forgetTuta();
    void forgetICloud(const QString &user);

    // The JSON form sealed under the key with a fresh nonce. Throws Crypto::Error.
    QByteArray sealed(const QByteArray &key) const;
    // Throws Crypto::Error when the bytes do not authenticate, MailCache::Error when the JSON
    // does not read.
    static MailCache open(const QByteArray &sealed, const QByteArray &key);
    // The cache in the file, or nothing on any failure.
    static std::optional<MailCache> load(const QString &path, const QByteArray &key);
    // Writes atomically, readable by the owner only; the old file stays when anything fails.
    // Throws Crypto::Error or Files::Error.
    void save(const QString &path, const QByteArray &key) const;

    static std::optional<MailCache> fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const MailCache &) const = default;
};
