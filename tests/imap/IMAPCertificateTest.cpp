// Implicit TLS against a scripted server presenting certificates a client must refuse: the
// connection fails with the certificate's error before any command is written.
#include "protocols/IMAPClient.h"
#include "support/NetworkError.h"
#include "support/RunTask.h"
#include "support/ScriptedIMAPPeer.h"
#include "support/TestCertificates.h"

#include <gtest/gtest.h>

namespace {

struct CertificateCase {
    const char *name;
    TestCertificates::Request request;
    std::optional<QSslError::SslError> refusal; // none: the login goes through
};

void PrintTo(const CertificateCase &c, std::ostream *out) { *out << c.name; }

class IMAPCertificate : public testing::TestWithParam<CertificateCase> {};

QCoro::Task<> connectAndLogIn(IMAPClient &client)
{
    co_await client.connect();
    co_await client.login(QStringLiteral("ann"), QStringLiteral("geheim"));
}

TEST_P(IMAPCertificate, IsRefusedBeforeTheLoginIsWritten)
{
    ScriptedIMAPPeer peer;
    peer.reply([](const ScriptedIMAPPeer::Command &command) { return command.tag + " OK done\r\n"; });
    peer.useTLS(TestCertificates::shared().issue(GetParam().request).serverConfiguration());
    IMAPClient::Options options;
    options.caCertificates = {TestCertificates::shared().ca()};
    IMAPClient client(QStringLiteral("127.0.0.1"), peer.port(), true, options);

    std::optional<QString> error;
    try {
        runTask(connectAndLogIn(client));
    } catch (const NetworkError &network) {
        error = network.description();
    }
    drainEvents();
    if (!GetParam().refusal) {
        EXPECT_EQ(error, std::nullopt);
        EXPECT_EQ(peer.commands().size(), 1);
        return;
    }
    EXPECT_EQ(error, u"TLS-fout: "_qs + QSslError(*GetParam().refusal).errorString());
    EXPECT_TRUE(peer.received().isEmpty()) << peer.received().constData();
}

INSTANTIATE_TEST_SUITE_P(Certificates, IMAPCertificate, testing::Values(
    CertificateCase{"trusted", {}, std::nullopt},
    CertificateCase{"forAnotherHost", {.names = {u"DNS:imap.mail.me.com"_qs}}, QSslError::HostNameMismatch},
    CertificateCase{"expired", {.validFromDays = -30, .validToDays = -1}, QSslError::CertificateExpired},
    CertificateCase{"selfSignedNotInTheCAList", {.selfSigned = true}, QSslError::SelfSignedCertificate}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
