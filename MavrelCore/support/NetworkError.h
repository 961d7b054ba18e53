#pragma once

#include "support/DescribedError.h"

#include <QAbstractSocket>
#include <QList>
#include <QSslError>

// A failure of the network layer itself (connect, TLS, send, receive, our own time-outs), as
// opposed to a refusal by the server. Callers treat it as a connection problem; the protocol
// clients pass it on unwrapped.
class NetworkError : public DescribedError {
public:
    using DescribedError::DescribedError;

    // The fixed Dutch text for a socket error.
    static NetworkError fromSocket(QAbstractSocket::SocketError error);
    // "TLS-fout: " and the first certificate error.
    static NetworkError fromTls(const QList<QSslError> &errors);
    static NetworkError timeout();
    static NetworkError closed();
};
