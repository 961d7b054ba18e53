#pragma once

#include "model/Address.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

// The desktop address book. Every call blocks and is made on a worker thread, never on the GUI
// thread; the answers are plain values.
class ContactStore {
public:
    virtual ~ContactStore() = default;

    // Whether the address book can be read; false when it cannot be reached.
    virtual bool requestAccess() = 0;
    // The photo of the first contact with that (lower-cased) address that has one.
    virtual std::optional<QByteArray> thumbnail(const QString &address) = 0;
    // Every address of every contact, named by given and family name, else the organisation.
    virtual QList<Address> allAddresses() = 0;

    // The desktop's own: every enabled address book of Evolution Data Server.
    static std::shared_ptr<ContactStore> system();
};
