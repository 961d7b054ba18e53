#include "Session.h"

#include "platform/Settings.h"

namespace {

QStringList sorted(const QSet<QString> &senders)
{
    QStringList list(senders.begin(), senders.end());
    list.sort();
    return list;
}

} // namespace

void Session::saveFeedSettings()
{
    settings().setBoolean(QStringLiteral("feedAutoFile"), m_feed.autoFile);
    settings().setStringList(QStringLiteral("feedKeepInInbox"), sorted(m_feed.keepInInbox));
    settings().setStringList(QStringLiteral("feedAlways"), sorted(m_feed.alwaysFeed));
    settings().sync();
}

QCoro::Task<> Session::fileNewsletters(Mails)
{
    co_return;
}

QCoro::Task<> Session::fileTutaNewsletters(Mails)
{
    co_return;
}
