#include "model/Address.h"

#include "support/Json.h"

#include <QHashFunctions>

QString Address::display() const
{
    return name.isEmpty() ? address : name + QStringLiteral(" <") + address + QLatin1Char('>');
}

std::optional<Address> Address::fromJson(const QJsonValue &value)
{
    Json::Reader reader(value);
    Address result{reader.required<QString>(QStringLiteral("name")), reader.required<QString>(QStringLiteral("address"))};
    if (!reader.ok())
        return std::nullopt;
    return result;
}

QJsonValue Address::toJson() const
{
    return Json::Writer().set(QStringLiteral("name"), name).set(QStringLiteral("address"), address).object();
}

size_t qHash(const Address &address, size_t seed) noexcept
{
    return qHashMulti(seed, address.name, address.address);
}
