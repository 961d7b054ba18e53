#pragma once

#include "feed/FeedProvider.h"

#include <QObject>
#include <QPointer>
#include <memory>

class Session;

// The feed server's view of the session. The server asks on its own thread; every answer is
// made on the GUI thread, through a context object of that thread that lives as long as this
// provider, so a request never touches the session pointer off that thread. Once the session
// is gone the answers are empty: no items, no item, and read changes that change nothing.
class LocalFeed final : public FeedProvider {
public:
    // Made on the GUI thread.
    explicit LocalFeed(Session *session);

    QCoro::Task<QList<FeedItem>> items() override;
    QCoro::Task<std::optional<FeedItem>> item(QStringList id) override;
    QCoro::Task<> setRead(QStringList id, bool read) override;

private:
    QPointer<Session> m_session; // read on the GUI thread only
    std::shared_ptr<QObject> m_context; // deleted through the GUI thread's event loop
};
