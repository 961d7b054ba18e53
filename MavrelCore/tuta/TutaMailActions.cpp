#include "tuta/TutaMail.h"

#include "tuta/TutaMailArguments.h"

// Changes of mails on the server: one shim call each, carrying every given id at once.

using TutaMailArguments::ids;
using TutaMailArguments::idsOf;

QCoro::Task<> TutaMail::setUnread(bool unread, QList<MailSummary> mails)
{
    co_await callShim(QStringLiteral("markRead"), TutaMailArguments::list(ids(idsOf(mails)), unread));
}

QCoro::Task<> TutaMail::setUnread(bool unread, QList<Id> mailIds)
{
    if (mailIds.isEmpty())
        co_return;
    co_await callShim(QStringLiteral("markRead"), TutaMailArguments::list(ids(mailIds), unread));
}

QCoro::Task<> TutaMail::delete_(QList<MailSummary> mails, Folder from)
{
    if (from.deletesFinally())
        co_await callShim(QStringLiteral("deleteFinally"), TutaMailArguments::list(ids(idsOf(mails)), TutaMailArguments::id(from.id)));
    else
        co_await callShim(QStringLiteral("trash"), TutaMailArguments::list(ids(idsOf(mails))));
}

QCoro::Task<> TutaMail::archive(QList<MailSummary> mails)
{
    co_await callShim(QStringLiteral("archive"), TutaMailArguments::list(ids(idsOf(mails))));
}

QCoro::Task<> TutaMail::move(QList<MailSummary> mails, Folder to)
{
    co_await moveIds(idsOf(mails), std::move(to));
}

QCoro::Task<> TutaMail::moveIds(QList<Id> mailIds, Folder to)
{
    co_await callShim(QStringLiteral("move"), TutaMailArguments::list(ids(mailIds), TutaMailArguments::id(to.id)));
}
