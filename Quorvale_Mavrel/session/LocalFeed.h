#pragma once

#include "feed/FeedProvider.h"

#include <QPointer>

class Session;

// The feed server's view of the session. The server asks on its own thread; every answer is
// made on the session's thread, and a session that is gone answers as an error.
class LocalFeed final : public FeedProvider {
public:
    explicit LocalFeed(Session *session) : m_session(session) {}

    QCoro::Task<QList<FeedItem>> items() override;
    QCoro::Task<std::optional<FeedItem>> item(QStringList id) override;
    QCoro::Task<> setRead(QStringList id, bool read) override;

private:
    QPointer<Session> m_session;
};
