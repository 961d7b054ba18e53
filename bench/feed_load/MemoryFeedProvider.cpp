#include "MemoryFeedProvider.h"

namespace {

FeedItem newsletter(int i)
{
    const Date date = Date::fromSecondsSince1970(1725365109.0 - 3600.0 * i);
    return {QStringLiteral("tuta-list/mail-%1").arg(i), QStringLiteral("Weekoverzicht nummer %1").arg(i),
            QStringLiteral("De Krant"), date, i % 3 == 0, QStringLiteral("kelv://mavrel/mail/tuta-list/mail-%1").arg(i),
            std::nullopt};
}

} // namespace

MemoryFeedProvider::MemoryFeedProvider(int count)
    : m_items([count] {
        QList<FeedItem> items;
        for (int i = 0; i < count; ++i)
            items.append(newsletter(i));
        return items;
    }())
{
}

QCoro::Task<QList<FeedItem>> MemoryFeedProvider::items()
{
    co_return QList<FeedItem>(m_items);
}

QCoro::Task<std::optional<FeedItem>> MemoryFeedProvider::item(QStringList id)
{
    const QString joined = id.join(u'/');
    for (const FeedItem &item : m_items) {
        if (item.id == joined)
            co_return item;
    }
    co_return std::nullopt;
}

QCoro::Task<> MemoryFeedProvider::setRead(QStringList, bool)
{
    co_return; // the benchmark only reads
}
