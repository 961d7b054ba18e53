#include "ScriptedPeer.h"
#include "SMTPTestSupport.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

namespace {

using Answer = ScriptedPeer::Answer;

SMTPClient::Settings settingsFor(const ScriptedPeer &peer, bool startTLS = false)
{
    SMTPClient::Settings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = peer.port();
    settings.startTLS = startTLS;
    settings.clientName = QStringLiteral("client.test");
    return settings;
}

struct DialogueCase {
    const char *name;
    QMap<QByteArray, Answer> answers;
    std::optional<QString> error; // none: the submission succeeds
    Answer greeting = {"220 scripted\r\n"};
    bool startTLS = false;
};

void PrintTo(const DialogueCase &c, std::ostream *out) { *out << c.name; }

class Dialogue : public testing::TestWithParam<DialogueCase> {};

TEST_P(Dialogue, EndsAsExpectedAndClosesTheConnection)
{
    ScriptedPeer peer(GetParam().answers, GetParam().greeting);
    SMTPClient client(settingsFor(peer, GetParam().startTLS));
    EXPECT_EQ(sendAndWait(client, sampleMail()), GetParam().error);
    EXPECT_TRUE(waitUntil([&] { return peer.clientClosed(); }));
}

const QByteArray thousandLines = "250-first\r\n" + QByteArray("250-x\r\n").repeated(SMTPClient::maximumReplyLines) + "250 x\r\n";

INSTANTIATE_TEST_SUITE_P(SMTP, Dialogue, testing::Values(
    DialogueCase{"fullDialogue", {}, std::nullopt},
    DialogueCase{"recipientForwarded251", {{"RCPT", {"251 forwarded\r\n"}}}, std::nullopt},
    DialogueCase{"quitRefused", {{"QUIT", {"500 no\r\n"}}}, std::nullopt},
    DialogueCase{"quitDropped", {{"QUIT", Answer::drop()}}, std::nullopt},
    DialogueCase{"greetingRefused", {}, "server: 554 te druk", {"554 te druk\r\n"}},
    DialogueCase{"closedAfterGreeting", {}, "server sloot de verbinding", Answer::drop("220 scripted\r\n")},
    DialogueCase{"dropMidReply", {{"EHLO", Answer::drop("250-first\r\n250-sec")}}, "server sloot de verbinding"},
    DialogueCase{"malformedReply", {{"MAIL", {"OK\r\n"}}}, "onverwacht antwoord: OK"},
    DialogueCase{"loginRefused", {{"AUTH", {"535 5.7.8 mislukt\r\n"}}}, QStringLiteral("AUTH PLAIN …: 535 5.7.8 mislukt")},
    DialogueCase{"refusalShowsThirtyCharacters", {{"MAIL", {"550 nee\r\n"}}}, "MAIL FROM:<jan@example.nl>: 550 nee"},
    DialogueCase{"recipientRefused", {{"RCPT", {"550 5.1.1 onbekend\r\n"}}}, "RCPT TO:<piet@example.nl>: 550 5.1.1 onbekend"},
    DialogueCase{"dataRefused", {{".", {"554 5.7.1 spam\r\n"}}}, "server: 554 5.7.1 spam"},
    DialogueCase{"startTlsRefused", {{"STARTTLS", {"454 geen TLS\r\n"}}}, "STARTTLS: 454 geen TLS", {"220 scripted\r\n"}, true},
    DialogueCase{"bytesAfterStartTlsReply", {{"STARTTLS", {"220 go ahead\r\n250 ingevoegd\r\n"}}},
                 "onverwacht antwoord: 250 ingevoegd", {"220 scripted\r\n"}, true},
    DialogueCase{"lineOver64KiB", {{"EHLO", {QByteArray(70000, 'x')}}}, "onverwacht antwoord: " + QString(60, u'x')},
    DialogueCase{"lineOver64KiBWithItsEnd", {{"EHLO", {"250 " + QByteArray(70000, 'y') + "\r\n"}}}, "onverwacht antwoord: 250 " + QString(56, u'y')},
    DialogueCase{"tooManyReplyLines", {{"EHLO", {thousandLines}}}, "onverwacht antwoord: 250-first"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SMTPClient, SendsTheEnvelopeAndTheDotStuffedMessage)
{
    ScriptedPeer peer;
    SMTPClient client(settingsFor(peer));
    OutgoingMail mail = sampleMail();
    mail.attachments = {{"a.txt", "text/plain", "x"}};
    ASSERT_EQ(sendAndWait(client, mail), std::nullopt);
    const QByteArray received = peer.received();
    EXPECT_TRUE(received.startsWith("EHLO client.test\r\nAUTH PLAIN " + QByteArray("\0jan@example.nl\0geheim", 22).toBase64() + "\r\n"
                                    "MAIL FROM:<jan@example.nl>\r\nRCPT TO:<piet@example.nl>\r\nRCPT TO:<kees@example.nl>\r\n"
                                    "RCPT TO:<geheim@example.nl>\r\nDATA\r\n"));
    EXPECT_TRUE(received.endsWith("\r\n.\r\nQUIT\r\n"));
    EXPECT_FALSE(received.contains("Bcc"));
}

TEST(SMTPClient, SilentServerTimesOut)
{
    ManualClock clock;
    ScriptedPeer peer({{"EHLO", Answer::silent()}});
    SMTPClient client(settingsFor(peer), clock);
    const auto state = startSend(client, sampleMail());
    ASSERT_TRUE(waitUntil([&] { return peer.received().contains("EHLO"); }));
    clock.advance(std::chrono::seconds(59));
    drainEvents();
    EXPECT_FALSE(state->done);
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] { return state->done; }));
    EXPECT_EQ(state->errorType, "network");
    EXPECT_EQ(state->error, "time-out");
    EXPECT_TRUE(waitUntil([&] { return peer.clientClosed(); }));
}

TEST(SMTPClient, RefusedConnectionIsANetworkError)
{
    quint16 port;
    {
        ScriptedPeer closed;
        port = closed.port();
    }
    SMTPClient::Settings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = port;
    SMTPClient client(settings);
    const auto state = startSend(client, sampleMail());
    ASSERT_TRUE(waitUntil([&] { return state->done; }));
    EXPECT_EQ(state->errorType, "network");
    EXPECT_EQ(state->error, "verbinding geweigerd");
}

struct OutsideTextCase {
    const char *name;
    std::function<void(OutgoingMail &, SMTPClient::Settings &)> change;
};

void PrintTo(const OutsideTextCase &c, std::ostream *out) { *out << c.name; }

class OutsideText : public testing::TestWithParam<OutsideTextCase> {};

TEST_P(OutsideText, IsRefusedBeforeConnecting)
{
    ScriptedPeer peer;
    OutgoingMail mail = sampleMail();
    SMTPClient::Settings settings = settingsFor(peer);
    GetParam().change(mail, settings);
    SMTPClient client(settings);
    EXPECT_EQ(sendAndWait(client, mail), "ongeldig teken in adres of kop");
    drainEvents();
    EXPECT_EQ(peer.connections(), 0);
}

INSTANTIATE_TEST_SUITE_P(SMTP, OutsideText, testing::Values(
    OutsideTextCase{"senderWithCrLf", [](OutgoingMail &m, auto &) { m.from.address = "jan@example.nl>\r\nRCPT TO:<x@y.nl"; }},
    OutsideTextCase{"recipientWithLf", [](OutgoingMail &m, auto &) { m.to[0].address = "piet@example.nl\nDATA"; }},
    OutsideTextCase{"bccWithNul", [](OutgoingMail &m, auto &) { m.bcc[0].address = QString::fromLatin1("a\0b", 3); }},
    OutsideTextCase{"inReplyToWithCr", [](OutgoingMail &m, auto &) { m.inReplyTo = "<a@b>\rBcc: x"; }},
    OutsideTextCase{"attachmentTypeWithLf", [](OutgoingMail &m, auto &) { m.attachments = {{"a", "text/plain\nX: y", "x"}}; }},
    OutsideTextCase{"clientNameWithCrLf", [](OutgoingMail &, SMTPClient::Settings &s) { s.clientName = "a\r\nMAIL FROM:<x>"; }}),
    [](const auto &info) { return std::string(info.param.name); });

struct StuffingCase {
    const char *name;
    QByteArray input;
    QByteArray expected;
};

void PrintTo(const StuffingCase &c, std::ostream *out) { *out << c.name; }

class DotStuffing : public testing::TestWithParam<StuffingCase> {};

TEST_P(DotStuffing, DoublesLeadingDots)
{
    EXPECT_EQ(SMTPClient::dotStuffed(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(SMTP, DotStuffing, testing::Values(
    StuffingCase{"firstByte", ".a\r\n", "..a\r\n"},
    StuffingCase{"lineOfOneDot", "a\r\n.\r\nb\r\n", "a\r\n..\r\nb\r\n"},
    StuffingCase{"afterLoneLf", "a\n.b", "a\n..b"},
    StuffingCase{"innerDotsUntouched", "a.b\r\n", "a.b\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
