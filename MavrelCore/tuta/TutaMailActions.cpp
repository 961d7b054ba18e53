#include "tuta/TutaMail.h"

#include "tuta/TutaMailArguments.h"

// Changes of mails on the server: one shim call each, carrying every given id at once. The
// arguments are named before they are awaited: g++ 12 destroys some temporaries of a co_await
// expression twice.

using TutaMailArguments::ids;
using TutaMailArguments::idsOf;

QCoro::Task<> TutaMail::setUnread(bool unread, QList<MailSummary> mails)
{
    const QJsonArray arguments = TutaMailArguments::list(ids(idsOf(mails)), unread);
    co_await callShim(QStringLiteral("markRead"), arguments);
}

QCoro::Task<> TutaMail::setUnread(bool unread, QList<Id> mailIds)
{
    if (mailIds.isEmpty())
        co_return;
    const QJsonArray arguments = TutaMailArguments::list(ids(mailIds), unread);
    co_await callShim(QStringLiteral("markRead"), arguments);
}

QCoro::Task<> TutaMail::delete_(QList<MailSummary> mails, Folder from)
{
    if (from.deletesFinally()) {
        const QJsonArray arguments = TutaMailArguments::list(ids(idsOf(mails)), TutaMailArguments::id(from.id));
        co_await callShim(QStringLiteral("deleteFinally"), arguments);
    } else {
        const QJsonArray arguments = TutaMailArguments::list(ids(idsOf(mails)));
        co_await callShim(QStringLiteral("trash"), arguments);
    }
}

QCoro::Task<> TutaMail::archive(QList<MailSummary> mails)
{
    const QJsonArray arguments = TutaMailArguments::list(ids(idsOf(mails)));
    co_await callShim(QStringLiteral("archive"), arguments);
}

QCoro::Task<> TutaMail::move(QList<MailSummary> mails, Folder to)
{
    const QList<Id> mailIds = idsOf(mails);
    co_await moveIds(mailIds, std::move(to));
}

QCoro::Task<> TutaMail::moveIds(QList<Id> mailIds, Folder to)
{
    const QJsonArray arguments = TutaMailArguments::list(ids(mailIds), TutaMailArguments::id(to.id));
    co_await callShim(QStringLiteral("move"), arguments);
}
