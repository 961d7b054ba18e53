#pragma once

#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <mutex>

// The second wall behind the page's content security policy: nothing leaves the machine but
// what the user allowed for one page. Without permission only our own pages and data: pass;
// with it also HTTPS images and media, exactly what the policy then allows. The permission
// names the page it belongs to, so a late request of an earlier page never uses it.
class RemoteContentInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT

public:
    explicit RemoteContentInterceptor(QObject *parent = nullptr);

    // The page whose requests may load remote images and media; an empty URL allows none.
    void allowRemoteContentFor(const QUrl &page);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

    // The rule itself, for a request of `firstParty` to `url` of this kind.
    static bool permitted(const QUrl &url, const QUrl &firstParty, QWebEngineUrlRequestInfo::ResourceType type,
        const QUrl &allowedPage);

private:
    std::mutex m_lock;
    QUrl m_allowed;
};
