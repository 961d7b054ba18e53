#include "model/ThingsTask.h"

#include "model/UrlQuery.h"

#include <QUrlQuery>

namespace ThingsTask {

std::optional<QUrl> url(const MailSummary &mail, const std::optional<QUrl> &link)
{
    const QString sender = mail.sender();
    QString notes = QStringLiteral("Van: ") + sender;
    if (link)
        notes += QLatin1Char('\n') + link->toString(QUrl::FullyEncoded);
    const QString title = mail.subject.isEmpty() ? QStringLiteral("Mail van ") + sender : mail.subject;

    QUrl task;
    task.setScheme(QStringLiteral("things"));
    task.setHost(QStringLiteral(""));
    task.setPath(QStringLiteral("/add"));
    QUrlQuery query;
    UrlQuery::add(query, QStringLiteral("title"), title);
    UrlQuery::add(query, QStringLiteral("notes"), notes);
    UrlQuery::add(query, QStringLiteral("show-quick-entry"), QStringLiteral("true"));
    task.setQuery(query);
    if (!task.isValid())
        return std::nullopt;
    return task;
}

} // namespace ThingsTask
