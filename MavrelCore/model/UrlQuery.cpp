#include "model/UrlQuery.h"

namespace UrlQuery {

void add(QUrlQuery &query, const QString &name, const QString &value)
{
    QString literal = value;
    query.addQueryItem(name, literal.replace(QLatin1Char('%'), QStringLiteral("%25")));
}

std::optional<QString> value(const QUrlQuery &query, const QString &name)
{
    const auto items = query.queryItems(QUrl::FullyDecoded);
    const auto found = std::find_if(items.begin(), items.end(), [&](const auto &item) { return item.first == name; });
    if (found == items.end() || found->second.isNull())
        return std::nullopt;
    return found->second;
}

} // namespace UrlQuery
