#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

struct Address {
    QString name;    // display name; may be empty
    QString address; // as received, no case folding

    // "Name <address>", or the bare address when the name is empty.
    QString display() const;

    static std::optional<Address> fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const Address &) const = default;
};

size_t qHash(const Address &address, size_t seed = 0) noexcept;
