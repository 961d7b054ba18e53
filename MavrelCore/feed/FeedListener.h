#pragma once

#include "feed/FeedConnection.h"
#include "feed/FeedRouter.h"

#include <QTcpServer>
#include <atomic>

// The listening socket of the feed server. Each accepted descriptor becomes a FeedConnection,
// a child of the listener, on the listener's thread.
class FeedListener : public QTcpServer {
    Q_OBJECT
public:
    FeedListener(FeedRouter router, FeedConnection::Limits limits);

    // From any thread: connections accepted from now on are closed unanswered. The listening
    // socket itself can only be closed on its own thread.
    void refuseNewConnections() { m_refusing = true; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    FeedRouter m_router;
    FeedConnection::Limits m_limits;
    std::atomic_bool m_refusing = false;
};
