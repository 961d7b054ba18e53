#pragma once

#include "model/BodyStore.h"
#include "model/MailCache.h"
#include "model/SnoozeStore.h"

#include <QString>
#include <memory>
#include <optional>

// Writes one store step by step with content that grows with the step, the same in the process
// the kill test kills and in the test itself, so the test knows what each step left on disk.
class StoreWriter {
public:
    enum class Store { cache, bodies, snooze };
    static constexpr int bodyMails = 20; // step n writes the body of mail n % bodyMails

    static std::optional<Store> named(const QString &name);
    static QString name(Store store);
    static QByteArray key();

    StoreWriter(Store store, QString folder);

    // Throws what the store throws.
    void save(int step);

    QString cacheFile() const { return m_folder + QStringLiteral("/cache.bin"); }
    QString bodyFolder() const { return m_folder + QStringLiteral("/bodies"); }
    QString snoozeFile() const { return m_folder + QStringLiteral("/snoozed.json"); }

    static MailCache cacheAt(int step);
    static MailSummary bodyMail(int mail);
    static MailDetails bodyAt(int step);
    static QList<SnoozeStore::Entry> snoozedUpTo(int step);

private:
    Store m_store;
    QString m_folder;
    std::unique_ptr<BodyStore> m_bodies;
    std::optional<SnoozeStore> m_snooze;
};
