#pragma once

#include <QString>
#include <QUrlQuery>
#include <optional>

// Query items as plain text in both directions.
namespace UrlQuery {

// QUrlQuery reads "%" in what it is given as an escape; the value goes in literally.
void add(QUrlQuery &query, const QString &name, const QString &value);

// The decoded value of the first item of that name; nothing when it is missing or has no value
// ("name" alone, as opposed to "name=").
std::optional<QString> value(const QUrlQuery &query, const QString &name);

} // namespace UrlQuery
