#pragma once

#include <QByteArray>
#include <QHash>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

// Serves the body view's pages from memory on a scheme of our own: a data: URL (what setHtml
// uses) fails above 2 MB, and a file would leave the mail on disk. Every page gets a new path
// on one fixed host, so all pages share one origin and one render process.
class MailPageSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

public:
    static const QByteArray scheme;

    // Before the application object exists, beside the web client's scheme.
    static void registerScheme();

    explicit MailPageSchemeHandler(QObject *parent = nullptr);

    // Keeps the page and returns its address. Only the newest pages are kept: the view loads
    // one at a time, and a page it has left is never asked for again.
    QUrl put(const QByteArray &page);

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    static constexpr int kept = 2;
    QHash<QString, QByteArray> m_pages;
    quint64 m_next = 0;
};
