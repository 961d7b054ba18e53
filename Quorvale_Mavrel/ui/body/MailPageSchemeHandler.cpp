#include "ui/body/MailPageSchemeHandler.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

const QByteArray MailPageSchemeHandler::scheme = QByteArrayLiteral("mavrel-mail");

namespace {
const QString host = QStringLiteral("page");

QString pathOf(quint64 number)
{
    return QLatin1Char('/') + QString::number(number);
}
} // namespace

void MailPageSchemeHandler::registerScheme()
{
    // Secure only: never local, never exempt from the page's content security policy.
    QWebEngineUrlScheme pages(scheme);
    pages.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    pages.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(pages);
}

MailPageSchemeHandler::MailPageSchemeHandler(QObject *parent) : QWebEngineUrlSchemeHandler(parent) {}

QUrl MailPageSchemeHandler::put(const QByteArray &page)
{
    const quint64 number = ++m_next;
    m_pages.insert(pathOf(number), page);
    if (number > kept)
        m_pages.remove(pathOf(number - kept));
    QUrl url;
    url.setScheme(QString::fromLatin1(scheme));
    url.setHost(host);
    url.setPath(pathOf(number));
    return url;
}

void MailPageSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    const auto found = m_pages.constFind(url.path());
    if (url.host() != host || found == m_pages.cend() || job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto *body = new QBuffer(job);
    body->setData(*found);
    body->open(QIODevice::ReadOnly);
    job->reply(QByteArrayLiteral("text/html;charset=utf-8"), body);
}
