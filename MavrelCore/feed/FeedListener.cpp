#include "feed/FeedListener.h"

#include <unistd.h>

FeedListener::FeedListener(FeedRouter router, FeedConnection::Limits limits) : m_router(std::move(router)), m_limits(limits)
{
}

void FeedListener::incomingConnection(qintptr descriptor)
{
    if (m_refusing) {
        ::close(int(descriptor));
        return;
    }
    new FeedConnection(descriptor, m_router, m_limits, this);
}
