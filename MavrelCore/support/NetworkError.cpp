#include "support/NetworkError.h"

NetworkError NetworkError::fromSocket(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return NetworkError(QStringLiteral("verbinding geweigerd"));
    case QAbstractSocket::RemoteHostClosedError: return closed();
    case QAbstractSocket::HostNotFoundError: return NetworkError(QStringLiteral("server niet gevonden"));
    case QAbstractSocket::SocketAccessError: return NetworkError(QStringLiteral("geen toegang tot het netwerk"));
    case QAbstractSocket::SocketResourceError: return NetworkError(QStringLiteral("te weinig systeembronnen voor een verbinding"));
    case QAbstractSocket::SocketTimeoutError: return timeout();
    case QAbstractSocket::NetworkError: return NetworkError(QStringLiteral("netwerkfout"));
    case QAbstractSocket::SslHandshakeFailedError: return NetworkError(QStringLiteral("TLS-fout: handdruk mislukt"));
    case QAbstractSocket::SslInternalError: return NetworkError(QStringLiteral("TLS-fout: interne fout"));
    case QAbstractSocket::SslInvalidUserDataError: return NetworkError(QStringLiteral("TLS-fout: ongeldige gegevens"));
    case QAbstractSocket::TemporaryError: return NetworkError(QStringLiteral("tijdelijke netwerkfout"));
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return NetworkError(QStringLiteral("proxyfout"));
    default:
        return NetworkError(QStringLiteral("netwerkfout"));
    }
}

NetworkError NetworkError::fromTls(const QList<QSslError> &errors)
{
    const QString reason = errors.isEmpty() ? QStringLiteral("handdruk mislukt") : errors.first().errorString();
    return NetworkError(QStringLiteral("TLS-fout: ") + reason);
}

NetworkError NetworkError::timeout()
{
    return NetworkError(QStringLiteral("time-out"));
}

NetworkError NetworkError::closed()
{
    return NetworkError(QStringLiteral("verbinding verbroken"));
}
