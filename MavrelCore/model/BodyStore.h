#pragma once

#include "async/SerialExecutor.h"
#include "model/Id.h"
#include "model/MailDetails.h"
#include "model/MailSummary.h"
#include "support/Date.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

// The opened mails on disk, one AES-GCM sealed file per mail in a folder per account, bounded
// by a number of files and of bytes over all accounts and trimmed oldest write first.
//
// Every file and crypto step runs on the store's own worker thread, one operation at a time;
// callers await the results on their own thread. The index lives on the worker only.
class BodyStore {
public:
    // One indexed file.
    struct File {
        qint64 size = 0;
        Date stored; // when this store wrote it, or its modification date when found by a scan

        bool operator==(const File &) const = default;
    };

    // The plaintext of one file.
    struct Entry {
        QString fingerprint;
        MailDetails details;

        static std::optional<Entry> fromJson(const QJsonValue &value);
        QJsonValue toJson() const;
    };

    static constexpr int defaultMaxMails = 500;
    static constexpr qint64 defaultMaxBytes = 209715200; // 200 MiB

    // No disk access until the first operation. `now` stamps the files this store writes.
    BodyStore(QString directory, QByteArray key, int maxMails = defaultMaxMails, qint64 maxBytes = defaultMaxBytes,
        std::function<Date()> now = &Date::now);

    // Whether the id is indexed; reads no file.
    QCoro::Task<bool> has(const Id &id);
    // The stored details when the file opens and still belongs to the summary; otherwise the
    // file is deleted and nothing is given. Never throws.
    QCoro::Task<std::optional<MailDetails>> details(const MailSummary &summary);
    // Writes the sealed file, indexes it and trims the store. Throws Crypto::Error or
    // Files::Error; then nothing else changes.
    QCoro::Task<> store(const MailDetails &details, const MailSummary &summary);
    QCoro::Task<> remove(const QList<Id> &ids);
    QCoro::Task<> forget(const QString &account);

    // "tuta", or the iCloud user the id belongs to.
    static QString account(const Id &id);
    // Subject, line feed, and the received time in seconds since 1970 in a fixed notation
    // that stored files were written with: shortest round trip, always a fractional part.
    static QString fingerprint(const MailSummary &summary);
    // Account folder + "/" + file name, both hex SHA-256 digests.
    static QString relativeKey(const Id &id);
    // The index of what is on disk under the folder.
    static QHash<QString, File> scan(const QString &directory);

private:
    QHash<QString, File> &index();
    bool hasNow(const Id &id);
    std::optional<MailDetails> detailsNow(const MailSummary &summary);
    void storeNow(const MailDetails &details, const MailSummary &summary);
    void forgetNow(const QString &account);
    void removeFile(const QString &key);
    void evict();

    const QString m_directory;
    const QByteArray m_key;
    const int m_maxMails;
    const qint64 m_maxBytes;
    const std::function<Date()> m_now;
    std::optional<QHash<QString, File>> m_files; // touched on the worker thread only
    SerialExecutor m_executor; // last: finishes its queued jobs before the fields above go
};
