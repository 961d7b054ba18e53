#include "Session.h"

std::shared_ptr<ICloudMail> Session::icloudAccount(const std::optional<QString> &) const
{
    return {};
}

QCoro::Task<Session::Mails> Session::icloudMails(Folder)
{
    co_return Mails{};
}

qint64 Session::icloudInboxUnread() const
{
    return 0;
}
