#pragma once

#include "model/Id.h"
#include "model/MailSummary.h"

#include <QJsonArray>
#include <QList>

// The forms in which ids travel to the web client.
namespace TutaMailArguments {

// An argument list. Coroutines build theirs with this, into a named value before the co_await:
// g++ 12 cannot compile a braced list inside a co_await expression, and destroys some other
// temporaries there twice.
template<typename... Values>
QJsonArray list(const Values &...values)
{
    return QJsonArray{QJsonValue(values)...};
}

inline QJsonArray id(const Id &id)
{
    return QJsonArray::fromStringList(id);
}

inline QJsonArray ids(const QList<Id> &ids)
{
    QJsonArray array;
    for (const Id &each : ids)
        array.append(id(each));
    return array;
}

// The mails' ids in the given order, duplicates kept.
inline QList<Id> idsOf(const QList<MailSummary> &mails)
{
    QList<Id> result;
    result.reserve(mails.size());
    for (const MailSummary &mail : mails)
        result.append(mail.id);
    return result;
}

} // namespace TutaMailArguments
