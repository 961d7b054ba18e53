#pragma once

#include "support/DescribedError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The application's secrets in the desktop's Secret Service: the saved Tuta session, the key of
// the local cache and body store, and the iCloud accounts. Every item carries the attributes
// "service" and "account" and is matched on those two only. Calls block the calling thread for
// the length of one D-Bus round trip; libsecret spins its own main context for them, never Qt's
// event loop.
//
// A missing item and an item that cannot be read are told apart: a read that fails (no Secret
// Service, a locked collection, an item that stays locked) throws ReadError, so that callers
// never mistake it for "nothing stored" and replace what is there.
class Keychain {
public:
    class ReadError : public DescribedError {
    public:
        using DescribedError::DescribedError;
    };

    struct ICloudAccount {
        QString user;
        QString password;

        bool operator==(const ICloudAccount &) const = default;
    };

    // The cache key and whether it lives in the keychain; a key that could not be read is
    // replaced by one held in memory for this run only, and nothing stored is touched.
    struct CacheKey {
        QByteArray bytes; // 32 bytes
        bool stored = true;
    };

    static constexpr qsizetype cacheKeySize = 32;

    // `service` is the application's; `olderService` the one an earlier installation kept the
    // Tuta session under.
    Keychain(QString service, QString olderService);

    const QString &service() const { return m_service; }
    const QString &olderService() const { return m_olderService; }

    CacheKey cacheKey() const;

    // The saved Tuta session; one found under the older service is moved to the current one.
    // Throws ReadError.
    std::optional<QJsonObject> session() const;
    std::optional<QJsonObject> loadSession(const QString &service) const; // throws ReadError
    // False when the item could not be written (logged); the old item then stays.
    bool saveSession(const QJsonObject &credentials) const;
    void deleteSession() const;

    // Every stored iCloud account, by account name; the legacy "icloud" item is migrated first.
    // Accounts that cannot be read are left out.
    QList<ICloudAccount> icloudAccounts() const;
    std::optional<ICloudAccount> icloudCredentials(const QString &account) const; // throws ReadError
    bool saveICloud(const QString &user, const QString &password) const;
    void delete_(const QString &account) const;

    // The account name of an iCloud address: "icloud:" + the address lower-cased.
    static QString icloudAccountName(const QString &user);

private:
    QString m_service;
    QString m_olderService;
};
