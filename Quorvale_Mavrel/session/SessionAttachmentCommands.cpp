#include "Session.h"
#include "support/DescribedError.h"

QCoro::Task<QUrl> Session::downloadToTemp(MailAttachment attachment)
{
    Q_UNUSED(attachment);
    throw DescribedError(QStringLiteral("Bijlagen downloaden kan nog niet"));
    co_return QUrl();
}

QCoro::Task<> Session::openAttachment(MailAttachment attachment)
{
    Q_UNUSED(attachment);
    co_return;
}

QCoro::Task<> Session::saveAttachment(MailAttachment attachment)
{
    Q_UNUSED(attachment);
    co_return;
}

QCoro::Task<> Session::saveToNextcloud(MailAttachment attachment)
{
    Q_UNUSED(attachment);
    co_return;
}
