#pragma once

#include "feed/FeedConnection.h"
#include "feed/FeedEndpoint.h"
#include "feed/FeedProvider.h"

#include <QString>
#include <QThread>
#include <memory>
#include <optional>

class FeedListener;

// The loopback feed server: HTTP/1.1 on 127.0.0.1 only, one request per connection, answered
// on a thread of its own. While it runs it publishes its port and token in the endpoint file.
// Made, started, stopped and destroyed on one thread (the GUI thread).
class FeedServer {
public:
    using Limits = FeedConnection::Limits;

    // Makes the token and the router; opens nothing yet. `endpointFile` is where the port and
    // token are published (none: nowhere). Throws Crypto::Error when no secure random bytes
    // can be had for the token.
    explicit FeedServer(std::shared_ptr<FeedProvider> provider, std::optional<QString> endpointFile = FeedEndpoint::file(),
                        Limits limits = {});
    // Stops, then ends the thread without waiting for requests in progress: their connections
    // close unanswered, and a provider call still running elsewhere finds nobody to answer.
    ~FeedServer();

    FeedServer(const FeedServer &) = delete;
    FeedServer &operator=(const FeedServer &) = delete;

    // Listens on a port the system chooses and publishes the endpoint file. Throws NetworkError
    // when the listener cannot be set up; then no file is written. Called once.
    void start();
    // Closes the listener and deletes the endpoint file. Requests already accepted are still
    // answered. Never fails, never waits.
    void stop();

    const QString &token() const { return m_token; }

private:
    void writeEndpoint(quint16 port) const;

    QString m_token;
    FeedRouter m_router;
    std::optional<QString> m_endpointFile;
    Limits m_limits;
    QThread m_thread;
    FeedListener *m_listener = nullptr; // lives on m_thread, deleted when the thread ends
    bool m_stopped = false;
};
