#include "TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <memory>
#include <stdexcept>

namespace {

template<typename T, void (*Free)(T *)>
using Owned = std::unique_ptr<T, decltype([](T *p) { Free(p); })>;
using Key = Owned<EVP_PKEY, EVP_PKEY_free>;
using Certificate = Owned<X509, X509_free>;

void check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what);
}

template<typename Write>
QByteArray pem(Write write)
{
    Owned<BIO, BIO_free_all> bio(BIO_new(BIO_s_mem()));
    check(write(bio.get()), "PEM");
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, size);
}

void addExtension(X509 *certificate, X509 *issuer, int nid, const QByteArray &value)
{
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    Owned<X509_EXTENSION, X509_EXTENSION_free> extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.constData()));
    check(extension && X509_add_ext(certificate, extension.get(), -1), "extension");
}

// An unsigned certificate for the key, issued by the issuer (by itself when there is none).
Certificate make(EVP_PKEY *key, const QByteArray &commonName, int fromDays, int toDays, X509 *issuer)
{
    static long serial = 1;
    Certificate certificate(X509_new());
    X509 *x = certificate.get();
    check(X509_set_version(x, 2) && ASN1_INTEGER_set(X509_get_serialNumber(x), serial++), "serial");
    check(X509_gmtime_adj(X509_getm_notBefore(x), long(fromDays) * 86400) && X509_gmtime_adj(X509_getm_notAfter(x), long(toDays) * 86400), "dates");
    check(X509_set_pubkey(x, key), "public key");
    X509_NAME *name = X509_get_subject_name(x);
    check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(commonName.constData()), -1, -1, 0), "name");
    check(X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name), "issuer");
    return certificate;
}

void sign(X509 *certificate, EVP_PKEY *key)
{
    check(X509_sign(certificate, key, EVP_sha256()) > 0, "signature");
}

TestCertificates::Identity identity(X509 *certificate, EVP_PKEY *key)
{
    const QByteArray certificatePem = pem([&](BIO *bio) { return PEM_write_bio_X509(bio, certificate); });
    const QByteArray keyPem = pem([&](BIO *bio) { return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr); });
    return {QSslCertificate(certificatePem), QSslKey(keyPem, QSsl::Ec)};
}

Key newKey()
{
    Key key(EVP_EC_gen("P-256"));
    check(bool(key), "key");
    return key;
}

// The CA's own parts, kept for signing.
struct Authority {
    Key key = newKey();
    Certificate certificate;
};

Authority &authority()
{
    static Authority ca = [] {
        Authority made;
        made.certificate = make(made.key.get(), "Mavrel Test CA", -1, 2, nullptr);
        addExtension(made.certificate.get(), made.certificate.get(), NID_basic_constraints, "critical,CA:TRUE");
        addExtension(made.certificate.get(), made.certificate.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
        sign(made.certificate.get(), made.key.get());
        return made;
    }();
    return ca;
}

} // namespace

QSslConfiguration TestCertificates::Identity::serverConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

const TestCertificates &TestCertificates::shared()
{
    static const TestCertificates certificates;
    return certificates;
}

TestCertificates::TestCertificates()
{
    Authority &ca = authority();
    m_ca = identity(ca.certificate.get(), ca.key.get());
}

TestCertificates::Identity TestCertificates::issue(const Request &request) const
{
    Authority &ca = authority();
    const Key key = newKey();
    X509 *issuer = request.selfSigned ? nullptr : ca.certificate.get();
    const Certificate certificate = make(key.get(), "scripted peer", request.validFromDays, request.validToDays, issuer);
    addExtension(certificate.get(), issuer ? issuer : certificate.get(), NID_subject_alt_name, request.names.join(u',').toUtf8());
    addExtension(certificate.get(), issuer ? issuer : certificate.get(), NID_basic_constraints, "CA:FALSE");
    addExtension(certificate.get(), issuer ? issuer : certificate.get(), NID_ext_key_usage, "serverAuth");
    sign(certificate.get(), request.selfSigned ? key.get() : ca.key.get());
    return identity(certificate.get(), key.get());
}
