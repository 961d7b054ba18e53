#pragma once

#include "platform/ContactStore.h"

#include <QStringList>
#include <mutex>

typedef struct _EBookClient EBookClient;

// The address books of Evolution Data Server: every enabled one of the source registry,
// connected on first access. An unreachable registry means no access for the store's life.
class EDSContactStore : public ContactStore {
public:
    EDSContactStore() = default;
    ~EDSContactStore() override;

    bool requestAccess() override;
    std::optional<QByteArray> thumbnail(const QString &address) override;
    QList<Address> allAddresses() override;

    // How long one address book may take to connect or answer, in seconds.
    static constexpr int waitSeconds = 10;

private:
    std::mutex m_lock;
    std::optional<bool> m_connected;
    QList<EBookClient *> m_books;
};
