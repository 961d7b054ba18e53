#include "LocalFeed.h"

#include "Session.h"
#include "async/OnThread.h"

// The newsletter items come with the newsletter features; until then the feed is empty.

QCoro::Task<QList<FeedItem>> LocalFeed::items()
{
    co_return co_await Async::onObjectThread(m_session.data(), [] { return QList<FeedItem>(); });
}

QCoro::Task<std::optional<FeedItem>> LocalFeed::item(QStringList)
{
    co_return co_await Async::onObjectThread(m_session.data(), [] { return std::optional<FeedItem>(); });
}

QCoro::Task<> LocalFeed::setRead(QStringList, bool)
{
    co_await Async::onObjectThread(m_session.data(), [] {});
}
