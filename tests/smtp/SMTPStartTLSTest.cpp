// STARTTLS in the manner of the published attacks on it: a server that refuses it, injects bytes
// into its reply, fails or fakes the handshake, or offers AUTH only in the clear. The client must
// send nothing after STARTTLS in the clear, send STARTTLS and AUTH PLAIN whatever the extension
// list says, fail the send with the server's refusal or the TLS error, and report nothing as sent.
#include "ScriptedPeer.h"
#include "SMTPTestSupport.h"
#include "support/TestCertificates.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using Answer = ScriptedPeer::Answer;

const Answer ehloWithStartTLS{"250-scripted\r\n250-STARTTLS\r\n250 AUTH PLAIN\r\n"};
const Answer ehloWithNothing{"250 scripted\r\n"};

struct StartTLSCase {
    const char *name;
    QMap<QByteArray, Answer> inTheClear;
    QMap<QByteArray, Answer> overTLS;
    std::optional<QString> error; // none: the mail is sent, unless the certificate is refused
    std::optional<QSslError::SslError> certificateError = {}; // makes the error "TLS-fout: " and its text
    TestCertificates::Request certificate = {};
    QByteArray rawAfterHandshake = {}; // written past TLS, straight onto the connection
    QByteArray plainForTheHello = {};  // the answer to the client's first handshake bytes, in the clear
    bool networkError = false;
};

void PrintTo(const StartTLSCase &c, std::ostream *out) { *out << c.name; }

class StartTLS : public testing::TestWithParam<StartTLSCase> {};

TEST_P(StartTLS, SendsNothingInTheClearAfterItAndFailsWithoutSending)
{
    const StartTLSCase &c = GetParam();
    ScriptedPeer peer(c.inTheClear);
    peer.offerTLS(TestCertificates::shared().issue(c.certificate).serverConfiguration(), c.overTLS, [&](QSslSocket &socket) {
        if (!c.rawAfterHandshake.isEmpty()) {
            EXPECT_EQ(::write(int(socket.socketDescriptor()), c.rawAfterHandshake.constData(), size_t(c.rawAfterHandshake.size())),
                c.rawAfterHandshake.size());
        }
    });
    SMTPClient::Settings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = peer.port();
    settings.clientName = QStringLiteral("client.test");
    settings.caCertificates = {TestCertificates::shared().ca()};
    SMTPClient client(settings);

    const QByteArray dialogue = "EHLO client.test\r\nSTARTTLS\r\n";
    const auto state = startSend(client, sampleMail());
    if (!c.plainForTheHello.isEmpty()) {
        ASSERT_TRUE(waitUntil([&] { return peer.receivedInTheClear().size() > dialogue.size(); }));
        peer.write(c.plainForTheHello);
    }
    ASSERT_TRUE(waitUntil([&] { return state->done; }));
    const bool fails = c.error || c.certificateError;
    EXPECT_EQ(state->error, c.certificateError ? u"TLS-fout: "_qs + QSslError(*c.certificateError).errorString() : c.error);
    if (fails) {
        EXPECT_EQ(state->errorType, c.networkError ? "network" : "failure");
    }
    EXPECT_TRUE(waitUntil([&] { return peer.clientClosed(); }));
    // In the clear, after STARTTLS: nothing, or the handshake of a server that never took it up.
    const QByteArray clear = peer.receivedInTheClear();
    EXPECT_TRUE(clear.startsWith(dialogue)) << clear.constData();
    const QByteArray afterStartTLS = clear.sliced(std::min(clear.size(), dialogue.size()));
    EXPECT_TRUE(afterStartTLS.isEmpty() || (!c.plainForTheHello.isEmpty() && afterStartTLS.startsWith("\x16\x03")))
        << afterStartTLS.toHex().left(40).constData();
    EXPECT_EQ(peer.received().contains("MAIL FROM:"), !fails);
}

INSTANTIATE_TEST_SUITE_P(SMTP, StartTLS, testing::Values(
    StartTLSCase{"notAnnouncedButSentAndSoIsAuth", {{"EHLO", ehloWithNothing}, {"STARTTLS", Answer::upgrade()}},
        {{"EHLO", ehloWithNothing}}, std::nullopt},
    StartTLSCase{"notOfferedAndRefusedWith502", {{"EHLO", ehloWithNothing}, {"STARTTLS", {"502 5.5.1 onbekend commando\r\n"}}}, {},
        "STARTTLS: 502 5.5.1 onbekend commando"},
    StartTLSCase{"refusedWith454", {{"EHLO", ehloWithStartTLS}, {"STARTTLS", {"454 4.7.0 TLS niet beschikbaar\r\n"}}}, {},
        "STARTTLS: 454 4.7.0 TLS niet beschikbaar"},
    StartTLSCase{"bytesInjectedAfterThe220", {{"EHLO", ehloWithStartTLS}, {"STARTTLS", Answer::upgrade("220 go ahead\r\n250-INJECTED\r\n")}},
        {}, "onverwacht antwoord: 250-INJECTED"},
    StartTLSCase{.name = "handshakeWithAnUntrustedCertificate", .inTheClear = {{"EHLO", ehloWithStartTLS}, {"STARTTLS", Answer::upgrade()}},
        .certificateError = QSslError::SelfSignedCertificate, .certificate = {.selfSigned = true}, .networkError = true},
    StartTLSCase{.name = "plainGreetingInsteadOfTheHandshake", .inTheClear = {{"EHLO", ehloWithStartTLS}, {"STARTTLS", {"220 go ahead\r\n"}}},
        .error = u"TLS-fout: handdruk mislukt"_qs, .plainForTheHello = "220 scripted ESMTP\r\n", .networkError = true},
    StartTLSCase{.name = "plainGreetingAfterTheHandshake", .inTheClear = {{"EHLO", ehloWithStartTLS}, {"STARTTLS", Answer::upgrade()}},
        .error = u"TLS-fout: interne fout"_qs, .rawAfterHandshake = "220 scripted ESMTP\r\n", .networkError = true},
    StartTLSCase{"authOfferedOnlyBeforeTLSAndRefusedAfter", {{"EHLO", ehloWithStartTLS}, {"STARTTLS", Answer::upgrade()}},
        {{"EHLO", ehloWithNothing}, {"AUTH", {"504 5.5.4 niet na TLS\r\n"}}}, u"AUTH PLAIN …: 504 5.5.4 niet na TLS"_qs}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
