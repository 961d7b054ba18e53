#include "ui/body/MailBodyPage.h"

#include "ui/body/ExternalLink.h"

#include <QColor>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineSettings>

MailBodyPage::MailBodyPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent)
{
    QWebEngineSettings *settings = this->settings();
    for (const auto attribute : {QWebEngineSettings::JavascriptEnabled, QWebEngineSettings::JavascriptCanOpenWindows,
             QWebEngineSettings::JavascriptCanAccessClipboard, QWebEngineSettings::LocalContentCanAccessRemoteUrls,
             QWebEngineSettings::LocalContentCanAccessFileUrls, QWebEngineSettings::PluginsEnabled,
             QWebEngineSettings::PdfViewerEnabled, QWebEngineSettings::HyperlinkAuditingEnabled,
             QWebEngineSettings::DnsPrefetchEnabled, QWebEngineSettings::NavigateOnDropEnabled,
             QWebEngineSettings::LocalStorageEnabled, QWebEngineSettings::AutoLoadIconsForPage,
             QWebEngineSettings::ScreenCaptureEnabled, QWebEngineSettings::WebGLEnabled})
        settings->setAttribute(attribute, false);
    setBackgroundColor(Qt::transparent);
    connect(this, &QWebEnginePage::newWindowRequested, this, &MailBodyPage::newWindowAsked);
    connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl &origin, Feature feature) {
        setFeaturePermission(origin, feature, PermissionDeniedByUser);
    });
}

void MailBodyPage::loadPage(const QUrl &url)
{
    m_expected = url;
    load(url);
}

bool MailBodyPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (type == NavigationTypeLinkClicked) {
        openExternalLink(url);
        return false;
    }
    if (isMainFrame && type == NavigationTypeTyped && !m_expected.isEmpty() && url == m_expected) {
        m_expected.clear();
        return true;
    }
    return false;
}

// target="_blank" or a middle click: the link rule when the user asked for it, never a window.
void MailBodyPage::newWindowAsked(QWebEngineNewWindowRequest &request)
{
    if (request.isUserInitiated())
        openExternalLink(request.requestedUrl());
}
