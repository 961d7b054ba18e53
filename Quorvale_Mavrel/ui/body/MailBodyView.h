#pragma once

#include "model/MailSummary.h"

#include <QUrl>
#include <QWebEngineView>
#include <functional>
#include <memory>
#include <optional>

class MailBodyPage;
class MailPageSchemeHandler;
class QWebEngineLoadingInfo;
class QWebEngineProfile;
class RemoteContentInterceptor;

// One mail body in a locked-down web view: an off-the-record profile, the mail's own scripts
// never run, remote content only where the user allowed it, no navigation away. The page is
// `MailPage::html`; reloading the same mail keeps the reader's scroll position.
class MailBodyView : public QWebEngineView {
    Q_OBJECT

public:
    explicit MailBodyView(QWidget *parent = nullptr);
    ~MailBodyView() override;

    // The inputs changed (or were only redrawn): loads the page when its text changed.
    void display(const QString &html, bool allowRemoteContent, bool reading, const std::optional<Id> &mailID);
    // Called after each finished load of the page this view loaded last.
    void setOnShown(std::function<void()> onShown) { m_onShown = std::move(onShown); }
    // Forgets what was loaded: the next update loads at the top and reports it shown.
    void forget();

    // "1250.0": the shortest form that reads back as the same number, with a fraction.
    static QString scriptNumber(double value);

    MailBodyPage *bodyPage() const { return m_page.get(); }
    QWebEngineProfile *profile() const { return m_profile.get(); }
    QUrl loadedUrl() const { return m_loadedUrl; }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void load(const QString &page, bool allowRemoteContent);
    void loadingChanged(const QWebEngineLoadingInfo &info);

    MailPageSchemeHandler *m_pages;
    RemoteContentInterceptor *m_interceptor;
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<MailBodyPage> m_page;

    // What was given to the web view last, for which mail, and where to scroll once it shows.
    std::optional<QString> m_loaded;
    std::optional<Id> m_mailID;
    std::optional<double> m_scrollY;
    std::function<void()> m_onShown = [] {};
    QUrl m_loadedUrl;
    bool m_awaitingFinish = false;
};
