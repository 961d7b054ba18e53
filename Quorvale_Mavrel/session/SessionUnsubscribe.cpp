// Unsubscribing from the selected mail's list: a confirmed one-click request, the sender's web
// page, or a prepared mail.
#include "Session.h"

#include "ErrorText.h"
#include "platform/Settings.h"
#include "platform/UrlOpener.h"
#include "support/Logging.h"
#include "support/NetworkError.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QCoroNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QUrlQuery>

namespace {

const QString unsubscribeWord = QStringLiteral("unsubscribe");

// The value of the first query item of that name in any letter case; "unsubscribe" without one.
QString firstItem(const QUrlQuery &query, const QString &name)
{
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value.isEmpty() ? unsubscribeWord : value;
    }
    return unsubscribeWord;
}

// The transport failure as the other connections of the program name it.
NetworkError oneClickTransportError(QNetworkReply::NetworkError error, const QList<QSslError> &tlsErrors)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError: return NetworkError::fromSocket(QAbstractSocket::ConnectionRefusedError);
    case QNetworkReply::RemoteHostClosedError: return NetworkError::closed();
    case QNetworkReply::HostNotFoundError: return NetworkError::fromSocket(QAbstractSocket::HostNotFoundError);
    // The transfer time-out aborts the reply, and nothing else here does.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: return NetworkError::timeout();
    case QNetworkReply::SslHandshakeFailedError: return NetworkError::fromTls(tlsErrors);
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return NetworkError::fromSocket(QAbstractSocket::ProxyProtocolError);
    default: return NetworkError::fromSocket(QAbstractSocket::NetworkError);
    }
}

} // namespace

Compose Session::unsubscribeMessage(const QUrl &mailto)
{
    Compose message = Compose::new_();
    if (!mailto.isValid()) {
        message.subject = unsubscribeWord;
        message.text = unsubscribeWord;
        return message;
    }
    message.to = mailto.path(QUrl::FullyDecoded);
    const QUrlQuery query(mailto);
    message.subject = firstItem(query, QStringLiteral("subject"));
    message.text = firstItem(query, QStringLiteral("body"));
    return message;
}

void Session::unsubscribe()
{
    const auto shown = detailsOfSelection();
    const auto selected = selectedMail();
    if (!shown || !shown->unsubscribe || !selected)
        return;
    const Unsubscribe target = *shown->unsubscribe;
    switch (target.kind) {
    case Unsubscribe::Kind::post:
        // The confirmation acts on this mail and target, whatever is selected by then.
        m_unsubscribeAsked = UnsubscribeRequest{*selected, target.url};
        setConfirmUnsubscribe(true);
        return;
    case Unsubscribe::Kind::get: {
        const QString scheme = target.url.scheme().toLower();
        if (scheme != u"http" && scheme != u"https") {
            qCWarning(logSession, "unsubscribe page refused: scheme %s", qUtf8Printable(scheme));
            return;
        }
        UrlOpener::open(target.url);
        return;
    }
    case Unsubscribe::Kind::mailto:
        if (selectionIsICloud()) {
            showNotice(QStringLiteral("Afmelden per mail kan nog niet vanuit iCloud"));
            return;
        }
        setCompose(unsubscribeMessage(target.url));
        return;
    }
}

QCoro::Task<> Session::unsubscribeConfirmed()
{
    if (!m_unsubscribeAsked)
        co_return;
    const UnsubscribeRequest asked = *m_unsubscribeAsked;
    m_unsubscribeAsked.reset();
    const QPointer<Session> self(this);
    try {
        if (ICloudMail::parse(asked.mail.id))
            co_await unsubscribeOneClick(asked.url);
        else
            co_await mail->unsubscribe(asked.mail, asked.url);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self)
            report(error, QStringLiteral("unsubscribe"));
        co_return;
    }
    if (!self)
        co_return;
    qCInfo(logSession, "unsubscribed (one-click)");
    showNotice(QStringLiteral("Afgemeld bij ") + (asked.mail.senderName.isEmpty() ? asked.mail.senderAddress : asked.mail.senderName));
}

QCoro::Task<> Session::unsubscribeOneClick(QUrl url, std::chrono::milliseconds timeout)
{
    if (!m_oneClickNetwork)
        m_oneClickNetwork = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(int(timeout.count()));
    const QList<QSslCertificate> trusted = oneClickCertificates();
    // Kept connections were verified against the certificates trusted then.
    if (trusted != m_oneClickTrusted) {
        m_oneClickNetwork->clearConnectionCache();
        m_oneClickTrusted = trusted;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(trusted);
    request.setSslConfiguration(tls);
    const QPointer<Session> self(this);
    std::unique_ptr<QNetworkReply> reply(m_oneClickNetwork->post(request, QByteArrayLiteral("List-Unsubscribe=One-Click")));
    QList<QSslError> tlsErrors;
    connect(reply.get(), &QNetworkReply::sslErrors, reply.get(), [&tlsErrors](const QList<QSslError> &errors) { tlsErrors = errors; });
    co_await qCoro(reply.get()).waitForFinished();
    if (!self)
        throw CancelledError();
    // Qt reports a 404 as an error too: an HTTP status, whatever it is, decides first.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 200 && status <= 299)
        co_return;
    if (status != 0 || reply->error() == QNetworkReply::NoError)
        throw IMAPClient::Failure(QStringLiteral("Afmelden mislukt (") + QString::number(status) + u')');
    throw oneClickTransportError(reply->error(), tlsErrors);
}

QList<QSslCertificate> Session::oneClickCertificates() const
{
    return SessionEnvironment::trustedCertificatesFrom(settings());
}
