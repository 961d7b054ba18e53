#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QStringList>

// Certificates made in the test process (OpenSSL, P-256 keys): a CA the client is told to trust
// and server certificates it signs, or that sign themselves, for any names and any validity.
class TestCertificates {
public:
    struct Identity {
        QSslCertificate certificate;
        QSslKey key;

        // A server side that presents this identity.
        QSslConfiguration serverConfiguration() const;
    };

    struct Request {
        QStringList names = {QStringLiteral("IP:127.0.0.1"), QStringLiteral("DNS:localhost")}; // subjectAltName entries
        int validFromDays = -1; // relative to now
        int validToDays = 2;
        bool selfSigned = false;
    };

    // One CA for the whole process.
    static const TestCertificates &shared();

    QSslCertificate ca() const { return m_ca.certificate; }
    Identity issue(const Request &request) const;
    // Valid, for the loopback address, signed by the CA.
    Identity server() const { return issue({}); }

private:
    TestCertificates();

    Identity m_ca;
};
