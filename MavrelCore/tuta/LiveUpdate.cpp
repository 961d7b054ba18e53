#include "tuta/LiveUpdate.h"

#include "support/Decimal.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

namespace {

constexpr qint64 mailSetEntryType = 1450;
constexpr qint64 mailType = 97;

std::optional<qint64> integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Only whole numbers in the exactly representable range count.
    if (number != std::floor(number) || std::abs(number) > 9007199254740992.0)
        return std::nullopt;
    return qint64(number);
}

} // namespace

LiveUpdate LiveUpdate::entityUpdates(const QJsonValue &args)
{
    LiveUpdate update;
    const QJsonArray list = args.toArray();
    if (list.size() >= 3 && list.at(2).isBool())
        update.isLive = list.at(2).toBool();
    for (const QJsonValue &element : list.at(0).toArray()) {
        const QJsonObject entity = element.toObject();
        const QJsonObject typeRef = entity.value(QLatin1String("typeRef")).toObject();
        const auto typeId = integer(typeRef.value(QLatin1String("typeId")));
        const QJsonValue listId = entity.value(QLatin1String("instanceListId"));
        const QJsonValue instanceId = entity.value(QLatin1String("instanceId"));
        if (typeRef.value(QLatin1String("app")) != QJsonValue(QStringLiteral("tutanota")) || !typeId || !listId.isString()
            || !instanceId.isString())
            continue;
        const Id id{listId.toString(), instanceId.toString()};
        if (*typeId == mailSetEntryType) {
            update.changedEntryLists.insert(listId.toString());
            if (entity.value(QLatin1String("operation")) == QJsonValue(QStringLiteral("0")))
                update.newEntries.append(id);
        } else if (*typeId == mailType) {
            update.changedMails.insert(id);
        }
    }
    return update;
}

LiveUpdate LiveUpdate::counters(const QJsonValue &args)
{
    LiveUpdate update;
    const QJsonObject batch = args.toArray().at(0).toObject();
    for (const QJsonValue &element : batch.value(QLatin1String("counterValues")).toArray()) {
        const QJsonObject counter = element.toObject();
        const QJsonValue counterId = counter.value(QLatin1String("counterId"));
        if (!counterId.isString())
            continue;
        const QString count = counter.value(QLatin1String("count")).toString();
        update.unreadCounts.insert(counterId.toString(), Decimal::parse<qint64>(count).value_or(0));
    }
    return update;
}
