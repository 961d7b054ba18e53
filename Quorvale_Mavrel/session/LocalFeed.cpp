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
        co_return co_await session->feedItems();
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
        co_return co_await session->feedItem(std::move(id));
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

QCoro::Task<QList<FeedItem>> LocalFeed::items()
{
    try {
        co_return co_await Async::onObjectThread(m_context.get(), [session = m_session] { return itemsOf(session); });
    } catch (const Async::ContextGoneError &) {
        co_return {};
    }
}

QCoro::Task<std::optional<FeedItem>> LocalFeed::item(QStringList id)
{
    try {
        co_return co_await Async::onObjectThread(m_context.get(), [session = m_session, id] { return itemOf(session, id); });
    } catch (const Async::ContextGoneError &) {
        co_return std::nullopt;
    }
}

QCoro::Task<> LocalFeed::setRead(QStringList id, bool read)
{
    try {
        co_await Async::onObjectThread(m_context.get(), [session = m_session, id, read] { return setReadOf(session, id, read); });
    } catch (const Async::ContextGoneError &) {
    }
}
