#pragma once

#include "feed/FeedItem.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>
#include <optional>

// What the feed server asks of the application. The server calls these on its own thread, and
// several requests may be waiting at once; an implementation keeps its own isolation and
// resumes its caller on the server's thread (the application's provider hops to the GUI thread
// and back with Async::onObjectThread). Anything thrown becomes a 500.
class FeedProvider {
public:
    virtual ~FeedProvider() = default;

    // Every item of the newsletter folders, in the order to show.
    virtual QCoro::Task<QList<FeedItem>> items() = 0;
    // One item with its HTML; none when there is no such item. `id` holds the two id pieces.
    virtual QCoro::Task<std::optional<FeedItem>> item(QStringList id) = 0;
    // Marks the item read (`read` true) or unread.
    virtual QCoro::Task<> setRead(QStringList id, bool read) = 0;
};
