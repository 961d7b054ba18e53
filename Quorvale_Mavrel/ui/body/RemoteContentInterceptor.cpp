#include "ui/body/RemoteContentInterceptor.h"

#include "ui/body/MailPageSchemeHandler.h"

RemoteContentInterceptor::RemoteContentInterceptor(QObject *parent) : QWebEngineUrlRequestInterceptor(parent) {}

void RemoteContentInterceptor::allowRemoteContentFor(const QUrl &page)
{
    const std::lock_guard guard(m_lock);
    m_allowed = page;
}

bool RemoteContentInterceptor::permitted(const QUrl &url, const QUrl &firstParty,
    QWebEngineUrlRequestInfo::ResourceType type, const QUrl &allowedPage)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String(MailPageSchemeHandler::scheme) || scheme == QLatin1String("data"))
        return true;
    if (allowedPage.isEmpty() || firstParty.adjusted(QUrl::RemoveFragment) != allowedPage)
        return false;
    return scheme == QLatin1String("https")
        && (type == QWebEngineUrlRequestInfo::ResourceTypeImage || type == QWebEngineUrlRequestInfo::ResourceTypeMedia);
}

void RemoteContentInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    QUrl allowed;
    {
        const std::lock_guard guard(m_lock);
        allowed = m_allowed;
    }
    if (!permitted(info.requestUrl(), info.firstPartyUrl(), info.resourceType(), allowed))
        info.block(true);
}
