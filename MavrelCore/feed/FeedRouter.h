#pragma once

#include "feed/FeedProvider.h"
#include "feed/HTTPRequest.h"
#include "feed/HTTPResponse.h"

#include <QCoroTask>
#include <memory>

// Turns one request into one response: refuses browsers, checks the bearer token, matches the
// three routes of the feed API and asks the provider. A plain value; copies share the provider.
class FeedRouter {
public:
    FeedRouter(QString token, std::shared_ptr<FeedProvider> provider);

    // Never throws; a provider failure becomes a 500 that tells the client nothing more.
    QCoro::Task<HTTPResponse> handle(HTTPRequest request) const;

    // One id piece of an item route: 1 to 512 ASCII letters, digits, "-" or "_" (long enough
    // for the item ids of iCloud accounts with long addresses).
    static bool isValidId(QStringView piece);
    // Compares the UTF-8 bytes in a time that does not depend on where they differ.
    static bool constantTimeEquals(const QString &a, const QString &b);

private:
    bool isAuthorized(const HTTPRequest &request) const;
    QCoro::Task<HTTPResponse> route(QString method, QStringList pieces, QByteArray body) const;

    QString m_token;
    std::shared_ptr<FeedProvider> m_provider;
};
