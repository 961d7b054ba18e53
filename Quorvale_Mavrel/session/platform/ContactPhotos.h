#pragma once

#include "async/SerialExecutor.h"
#include "model/Address.h"
#include "platform/ContactStore.h"

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

// The contact photos of senders and recipients, cached per lower-cased address for the run
// (misses too), with the address book's access answer; both live on the GUI thread, and the
// address book itself is read on a worker of its own.
class ContactPhotos : public QObject {
    Q_OBJECT

public:
    // The longest side a photo is decoded to: the largest avatar at twice its size, so it is
    // scaled once and drawn sharp on a high-density screen.
    static constexpr int photoSide = 72;

    explicit ContactPhotos(std::shared_ptr<ContactStore> store, QObject *parent = nullptr);
    ~ContactPhotos() override;

    // The one instance of the application, over the desktop's address book, made on first use.
    static ContactPhotos &shared();

    // The photo of an address; none for an empty address, without access, or when the address
    // book has none or it does not decode. Never fails.
    QCoro::Task<std::optional<QImage>> photo(QString address);
    // What a painter may show now without waiting: the cached photo, or none. A miss asks the
    // address book, and `photoFound` tells when a photo arrived.
    std::optional<QImage> cachedPhoto(const QString &address);

    std::optional<bool> access() const { return m_access; }
    bool isCached(const QString &address) const { return m_cache.contains(address.toLower()); }

    // Every address of the address book, in its order; empty when it cannot be read. Asks a
    // store of its own.
    static QCoro::Task<QList<Address>> allAddresses(std::shared_ptr<ContactStore> store);
    static QCoro::Task<QList<Address>> allAddresses() { return allAddresses(ContactStore::system()); }

    // Image data to an image at most `photoSide` on its longest side; none when it does not
    // decode or claims an absurd size.
    static std::optional<QImage> decode(const QByteArray &data);

signals:
    // A photo for this lower-cased address has just been cached.
    void photoFound(const QString &key);

private:
    QCoro::Task<> fill(QString key);

    std::shared_ptr<ContactStore> m_store;
    std::unique_ptr<SerialExecutor> m_worker;
    QHash<QString, std::optional<QImage>> m_cache;
    QSet<QString> m_asking; // misses being looked up for a painter
    std::optional<bool> m_access;
};
