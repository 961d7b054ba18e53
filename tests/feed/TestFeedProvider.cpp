#include "TestFeedProvider.h"

#include "async/OnThread.h"
#include "support/DescribedError.h"

TestFeedProvider::TestFeedProvider(QList<FeedItem> items) : m_items(std::move(items)) {}

QList<FeedItem> TestFeedProvider::sample()
{
    const Date date = Date::fromSecondsSince1970(1725365109.75); // 2024-09-03T12:05:09.75Z
    return {
        {QStringLiteral("tuta-list/mail-1"), QStringLiteral("Weekoverzicht"), QStringLiteral("De Krant"), date, true,
         QStringLiteral("kelv://mavrel/mail/tuta-list/mail-1"), QStringLiteral("<p>Hallo</p>")},
        {QStringLiteral("icloud-abc/42"), QStringLiteral("Aanbiedingen"), QStringLiteral("winkel@example.com"),
         date.addingSeconds(-3600), false, std::nullopt, std::nullopt},
    };
}

QCoro::Task<> TestFeedProvider::pass()
{
    if (QObject *context = m_holdContext) {
        co_await Async::onObjectThread(context, [this]() -> QCoro::Task<> {
            ++m_waiting;
            co_await m_gate.wait();
            --m_waiting;
        });
    }
    if (m_failing)
        throw DescribedError(QStringLiteral("bewust mislukt"));
}

void TestFeedProvider::release()
{
    m_gate.open();
}

QCoro::Task<QList<FeedItem>> TestFeedProvider::items()
{
    co_await pass();
    QList<FeedItem> items = snapshot();
    for (FeedItem &item : items)
        item.html.reset(); // the list form carries no content
    co_return items;
}

QCoro::Task<std::optional<FeedItem>> TestFeedProvider::item(QStringList id)
{
    co_await pass();
    const QString joined = id.join(u'/');
    for (const FeedItem &item : snapshot()) {
        if (item.id == joined)
            co_return item;
    }
    co_return std::nullopt;
}

QCoro::Task<> TestFeedProvider::setRead(QStringList id, bool read)
{
    co_await pass();
    std::lock_guard lock(m_mutex);
    for (FeedItem &item : m_items) {
        if (item.id == id.join(u'/'))
            item.unread = !read;
    }
}

QList<FeedItem> TestFeedProvider::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_items;
}
