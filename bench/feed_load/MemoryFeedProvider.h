#pragma once

#include "feed/FeedProvider.h"

// A fixed list of newsletters held in memory; answers at once on the caller's thread, so the
// load benchmark measures the server and nothing behind it.
class MemoryFeedProvider final : public FeedProvider {
public:
    explicit MemoryFeedProvider(int count);

    QCoro::Task<QList<FeedItem>> items() override;
    QCoro::Task<std::optional<FeedItem>> item(QStringList id) override;
    QCoro::Task<> setRead(QStringList id, bool read) override;

private:
    const QList<FeedItem> m_items; // never changed after construction, so safe to share
};
