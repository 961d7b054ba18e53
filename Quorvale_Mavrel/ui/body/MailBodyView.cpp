#include "ui/body/MailBodyView.h"

#include "model/MailPage.h"
#include "ui/body/MailBodyPage.h"
#include "ui/body/MailPageSchemeHandler.h"
#include "ui/body/RemoteContentInterceptor.h"

#include <QContextMenuEvent>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>

MailBodyView::MailBodyView(QWidget *parent)
    : QWebEngineView(parent), m_pages(new MailPageSchemeHandler(this)), m_interceptor(new RemoteContentInterceptor(this)),
      m_profile(std::make_unique<QWebEngineProfile>()) // no storage name: off the record
{
    setObjectName(QStringLiteral("mailBody"));
    setAccessibleName(QStringLiteral("Bericht"));
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setSpellCheckEnabled(false);
    m_profile->installUrlSchemeHandler(MailPageSchemeHandler::scheme, m_pages);
    connect(m_profile.get(), &QWebEngineProfile::downloadRequested, this, [](QWebEngineDownloadRequest *download) {
        download->cancel();
    });
    m_page = std::make_unique<MailBodyPage>(m_profile.get());
    m_page->setUrlRequestInterceptor(m_interceptor);
    setPage(m_page.get());
    connect(m_page.get(), &QWebEnginePage::loadingChanged, this, &MailBodyView::loadingChanged);
}

MailBodyView::~MailBodyView()
{
    // The page goes before its profile.
    m_page.reset();
    m_profile.reset();
}

QString MailBodyView::scriptNumber(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
    return text;
}

void MailBodyView::display(const QString &html, bool allowRemoteContent, bool reading, const std::optional<Id> &mailID)
{
    const QString page = MailPage::html(html, allowRemoteContent, reading);
    if (m_loaded && *m_loaded == page)
        return;
    const bool sameMail = m_loaded && m_mailID == mailID;
    m_loaded = page;
    m_mailID = mailID;
    if (!sameMail) {
        m_scrollY.reset();
        load(page, allowRemoteContent);
        return;
    }
    // Only the newest page loads: a read that a later update overtook does nothing.
    QPointer<MailBodyView> self(this);
    m_page->runJavaScript(QStringLiteral("window.scrollY"), QWebEngineScript::ApplicationWorld,
        [self, page, allowRemoteContent](const QVariant &result) {
            if (!self || !self->m_loaded || *self->m_loaded != page)
                return;
            bool isNumber = false;
            const double y = result.toDouble(&isNumber);
            const bool numeric = result.typeId() == QMetaType::Double || result.typeId() == QMetaType::Int
                || result.typeId() == QMetaType::LongLong;
            self->m_scrollY = isNumber && numeric ? std::optional<double>(y) : std::nullopt;
            self->load(page, allowRemoteContent);
        });
}

void MailBodyView::forget()
{
    m_loaded.reset();
    m_mailID.reset();
    m_scrollY.reset();
}

void MailBodyView::load(const QString &page, bool allowRemoteContent)
{
    m_loadedUrl = m_pages->put(page.toUtf8());
    m_interceptor->allowRemoteContentFor(allowRemoteContent ? m_loadedUrl : QUrl());
    m_awaitingFinish = true;
    m_page->loadPage(m_loadedUrl);
}

void MailBodyView::loadingChanged(const QWebEngineLoadingInfo &info)
{
    if (info.status() != QWebEngineLoadingInfo::LoadSucceededStatus || info.isErrorPage() || !m_awaitingFinish
        || info.url() != m_loadedUrl)
        return;
    m_awaitingFinish = false;
    if (m_scrollY && *m_scrollY > 0)
        m_page->runJavaScript(QStringLiteral("window.scrollTo(0, ") + scriptNumber(*m_scrollY) + QLatin1Char(')'),
            QWebEngineScript::ApplicationWorld);
    m_scrollY.reset();
    m_onShown();
}

// Only copying: the engine's own entries (open, save, inspect, back) would leave the view.
void MailBodyView::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (QWebEngineContextMenuRequest *request = lastContextMenuRequest(); request && !request->linkUrl().isEmpty())
        menu->addAction(m_page->action(QWebEnginePage::CopyLinkToClipboard));
    menu->addAction(m_page->action(QWebEnginePage::Copy));
    menu->addAction(m_page->action(QWebEnginePage::SelectAll));
    menu->popup(event->globalPos());
}
