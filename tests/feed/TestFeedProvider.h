#pragma once

#include "Gate.h"
#include "feed/FeedProvider.h"

#include <QObject>
#include <atomic>
#include <mutex>

// A feed provider made for the tests: a list of items in memory, a switch that makes every call
// throw, and a hold that parks every call on the GUI thread until the test releases it (the way
// the application's provider hops there).
class TestFeedProvider final : public FeedProvider {
public:
    explicit TestFeedProvider(QList<FeedItem> items = sample());

    static QList<FeedItem> sample(); // two items: "tuta-list/mail-1" (unread) and "icloud-abc/42"

    QCoro::Task<QList<FeedItem>> items() override;
    QCoro::Task<std::optional<FeedItem>> item(QStringList id) override;
    QCoro::Task<> setRead(QStringList id, bool read) override;

    void setFailing(bool failing) { m_failing = failing; }
    // Calls from now on wait on `guiObject`'s thread until release().
    void holdOn(QObject *guiObject) { m_holdContext = guiObject; }
    void release(); // on the GUI thread
    int waitingCalls() const { return m_waiting; }

    QList<FeedItem> snapshot() const;

private:
    QCoro::Task<> pass();

    mutable std::mutex m_mutex;
    QList<FeedItem> m_items;
    std::atomic_bool m_failing = false;
    std::atomic<QObject *> m_holdContext = nullptr;
    std::atomic_int m_waiting = 0;
    Gate m_gate; // lives on the GUI thread
};
