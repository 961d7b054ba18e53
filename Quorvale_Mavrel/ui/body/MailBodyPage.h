#pragma once

#include <QUrl>
#include <QWebEnginePage>

class QWebEngineNewWindowRequest;

// The page of an untrusted mail: its own scripts, plugins, storage and windows off, and no
// navigation but the one load the view itself starts. Clicked web and mail links go to the
// desktop instead; downloads and permission requests are refused.
class MailBodyPage : public QWebEnginePage {
    Q_OBJECT

public:
    explicit MailBodyPage(QWebEngineProfile *profile, QObject *parent = nullptr);

    // Loads our own page; only this main-frame load is allowed, once.
    void loadPage(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    void newWindowAsked(QWebEngineNewWindowRequest &request);

    QUrl m_expected;
};
