#include "model/SentRecipients.h"

#include "model/Compose.h"
#include "support/Json.h"

#include <algorithm>

std::optional<SentRecipients::Entry> SentRecipients::Entry::fromJson(const QJsonValue &value)
{
    Json::Reader reader(value);
    Entry entry{reader.required<QString>(QStringLiteral("name")), reader.required<QString>(QStringLiteral("address")),
        reader.required<qint64>(QStringLiteral("count")), reader.required<Date>(QStringLiteral("last"))};
    if (!reader.ok())
        return std::nullopt;
    return entry;
}

QJsonValue SentRecipients::Entry::toJson() const
{
    return Json::Writer()
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("address"), address)
        .set(QStringLiteral("count"), count)
        .set(QStringLiteral("last"), last)
        .object();
}

void SentRecipients::add(const QList<Address> &addresses, Date at)
{
    for (const Address &recipient : addresses) {
        if (!Compose::isValidAddress(recipient.address))
            continue;
        const auto known = std::find_if(entries.begin(), entries.end(), [&](const Entry &entry) {
            return entry.address.compare(recipient.address, Qt::CaseInsensitive) == 0;
        });
        if (known == entries.end()) {
            entries.append(Entry{recipient.name, recipient.address, 1, at});
            continue;
        }
        ++known->count;
        known->last = at;
        if (!recipient.name.isEmpty())
            known->name = recipient.name;
    }
    if (entries.size() > limit) {
        std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.last > b.last; });
        entries.resize(limit);
    }
}

std::optional<SentRecipients> SentRecipients::fromJson(const QJsonValue &value)
{
    Json::Reader reader(value);
    SentRecipients recipients{reader.requiredList<Entry>(QStringLiteral("entries"))};
    if (!reader.ok())
        return std::nullopt;
    return recipients;
}

QJsonValue SentRecipients::toJson() const
{
    return Json::Writer().setList(QStringLiteral("entries"), entries).object();
}

SentRecipients SentRecipients::fromData(const QByteArray &data)
{
    const auto json = Json::parse(data);
    return json ? fromJson(*json).value_or(SentRecipients()) : SentRecipients();
}

QByteArray SentRecipients::toData() const
{
    return Json::compact(toJson());
}
