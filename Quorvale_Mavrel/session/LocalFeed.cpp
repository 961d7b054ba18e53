#include "LocalFeed.h"

#include "Session.h"
#include "async/OnThread.h"

namespace {

// The work on the GUI thread. An error of a session that went away meanwhile counts as its
// absence.
QCoro::Task<QList<FeedItem>> itemsOf(QPointer<Session> session)
{
    if (!session)
        co_return {};
    try {
        QList<FeedItem> items = co_await session->feedItems();
        co_return items;
    } catch (...) {
        if (!session)
            co_return {};
        throw;
    }
}

QCoro::Task<std::optional<FeedItem>> itemOf(QPointer<Session> session, QStringList id)
{
    if (!session)
        co_return std::nullopt;
    try {
        std::optional<FeedItem> item = co_await session->feedItem(std::move(id));
        co_return item;
    } catch (...) {
        if (!session)
            co_return std::nullopt;
        throw;
    }
}

QCoro::Task<> setReadOf(QPointer<Session> session, QStringList id, bool read)
{
    if (!session)
        co_return;
    try {
        co_await session->setFeedItemRead(std::move(id), read);
    } catch (...) {
        if (!session)
            co_return;
        throw;
    }
}

} // namespace

LocalFeed::LocalFeed(Session *session)
    : m_session(session), m_context(new QObject, [](QObject *context) { context->deleteLater(); })
{
}

// The work and the hop are named before they are awaited: g++ 12 destroys temporaries of a
// co_await expression twice.

QCoro::Task<QList<FeedItem>> LocalFeed::items()
{
    auto work = [session = m_session] { return itemsOf(session); };
    auto hop = Async::onObjectThread(m_context.get(), std::move(work));
    try {
        QList<FeedItem> items = co_await std::move(hop);
        co_return items;
    } catch (const Async::ContextGoneError &) {
        co_return {};
    }
}

QCoro::Task<std::optional<FeedItem>> LocalFeed::item(QStringList id)
{
    auto work = [session = m_session, id] { return itemOf(session, id); };
    auto hop = Async::onObjectThread(m_context.get(), std::move(work));
    try {
        std::optional<FeedItem> item = co_await std::move(hop);
        co_return item;
    } catch (const Async::ContextGoneError &) {
        co_return std::nullopt;
    }
}

QCoro::Task<> LocalFeed::setRead(QStringList id, bool read)
{
    auto work = [session = m_session, id, read] { return setReadOf(session, id, read); };
    auto hop = Async::onObjectThread(m_context.get(), std::move(work));
    try {
        co_await std::move(hop);
    } catch (const Async::ContextGoneError &) {
    }
}
