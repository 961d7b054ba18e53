#include "ui/StringSet.h"

#include <QStringList>
#include <set>

bool stringSetContains(const QString &key, const QString &stored)
{
    return stored.split(QLatin1Char('\n'), Qt::SkipEmptyParts).contains(key);
}

QString stringSetToggling(const QString &key, const QString &stored, bool insert)
{
    const QStringList pieces = stored.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::set<QString> keys(pieces.cbegin(), pieces.cend());
    if (insert)
        keys.insert(key);
    else
        keys.erase(key);
    return QStringList(keys.cbegin(), keys.cend()).join(QLatin1Char('\n'));
}
