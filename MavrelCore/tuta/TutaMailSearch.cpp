#include "tuta/TutaMail.h"

#include "support/Json.h"
#include "tuta/BridgeValue.h"
#include "tuta/TutaMailArguments.h"

// Full-text search runs in the web client over its local index of the mailbox.

namespace {

constexpr double oneDay = 86400;
constexpr double indexEpochSince1970 = 1262304000; // 1 January 2010: earlier means "everything"

} // namespace

QCoro::Task<TutaMail::SearchResult> TutaMail::search(QString query, qint64 max)
{
    const QJsonArray arguments = TutaMailArguments::list(query, max);
    const QJsonValue answer = co_await callShim(QStringLiteral("search"), arguments);
    SearchResult result;
    for (const QJsonValue &element : answer.toObject().value(QStringLiteral("mails")).toArray()) {
        if (auto mail = BridgeValue::mailSummary(element))
            result.mails.append(std::move(*mail));
    }
    sortNewestFirst(result.mails);
    result.indexedSince = indexedSince(answer, Date::now());
    co_return result;
}

std::optional<Date> TutaMail::indexedSince(const QJsonValue &answer, Date now)
{
    const auto milliseconds = Json::readNumber(answer.toObject().value(QStringLiteral("indexedSince")));
    if (!milliseconds)
        return std::nullopt;
    const double seconds = *milliseconds / 1000;
    if (seconds > now.secondsSince1970() + oneDay)
        return std::nullopt;
    if (seconds < indexEpochSince1970)
        return BridgeValue::distantPast;
    return Date::fromSecondsSince1970(seconds);
}

QCoro::Task<> TutaMail::extendIndex(Date to)
{
    const QJsonArray arguments = TutaMailArguments::list(to.millisecondsSince1970());
    co_await callShim(QStringLiteral("extendIndex"), arguments);
}
