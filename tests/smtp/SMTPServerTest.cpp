#include "SMTPTestSupport.h"
#include "protocols/MIMEMessage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The submission server started for this run (tests/servers/smtp_server.py).
class RealServer : public testing::Test {
protected:
    void SetUp() override
    {
        QFile file(QStringLiteral(MAVREL_SMTP_SERVER_INFO));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no server description";
        m_info = QJsonDocument::fromJson(file.readAll()).object();
    }

    SMTPClient::Settings settings(bool trusted = true) const
    {
        SMTPClient::Settings settings;
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = quint16(m_info.value("port").toInt());
        if (trusted)
            settings.caCertificates = QSslCertificate::fromPath(m_info.value("ca").toString());
        settings.readTimeout = std::chrono::seconds(20);
        return settings;
    }

    // The spooled message (and its envelope) that holds `messageId`.
    std::pair<QByteArray, QJsonObject> spooled(const QString &messageId) const
    {
        const QDir spool(m_info.value("spool").toString());
        for (const QString &name : spool.entryList({"*.eml"})) {
            QFile message(spool.filePath(name));
            if (!message.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = message.readAll();
            if (!bytes.contains(messageId.toUtf8()))
                continue;
            QFile envelope(spool.filePath(name.chopped(4) + ".json"));
            envelope.open(QIODevice::ReadOnly);
            return {bytes, QJsonDocument::fromJson(envelope.readAll()).object()};
        }
        return {};
    }

private:
    QJsonObject m_info;
};

QByteArray withoutBoundaries(QByteArray message)
{
    static const QRegularExpression boundary("mavrel-[0-9A-F-]{36}");
    return QString::fromUtf8(message).replace(boundary, "BOUNDARY").toUtf8();
}

TEST_F(RealServer, MessageWithAttachmentsArrivesAsWritten)
{
    OutgoingMail mail = sampleMail();
    QByteArray binary;
    for (quint32 i = 0; i < 300000; ++i)
        binary.append(char(i * 7919 % 256));
    mail.attachments = {{QStringLiteral("overzicht 2024.pdf"), "application/pdf", binary},
                        {QStringLiteral("notities.txt"), "text/plain", ".\r\n.begin\r\n"}};
    mail.text = QStringLiteral(".eerste regel\n.\nlaatste");
    SMTPClient client(settings());
    ASSERT_EQ(sendAndWait(client, mail), std::nullopt);

    const auto [bytes, envelope] = spooled(mail.messageId());
    ASSERT_FALSE(bytes.isEmpty()) << "nothing spooled";
    EXPECT_EQ(withoutBoundaries(bytes), withoutBoundaries(mail.rfc822()));
    EXPECT_EQ(envelope.value("from").toString(), "jan@example.nl");
    EXPECT_EQ(envelope.value("to").toArray(), QJsonArray({"piet@example.nl", "kees@example.nl", "geheim@example.nl"}));

    const MIMEMessage parsed(bytes);
    EXPECT_EQ(parsed.parts.value(0).text(), ".eerste regel\n.\nlaatste"); // body parts come back with LF line ends
    ASSERT_EQ(parsed.attachments().size(), 2);
    EXPECT_EQ(parsed.attachments()[0].decoded(), binary);
    EXPECT_EQ(parsed.attachments()[0].filename(), "overzicht 2024.pdf");
    EXPECT_EQ(parsed.attachments()[1].decoded(), ".\r\n.begin\r\n");
}

TEST_F(RealServer, RefusedLoginNamesNoCredentials)
{
    SMTPClient client(settings());
    const auto error = sendAndWait(client, sampleMail(), "jan@example.nl", "verkeerd-wachtwoord");
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->startsWith(QStringLiteral("AUTH PLAIN …: 535"))) << qPrintable(*error);
    EXPECT_FALSE(error->contains("jan@example.nl"));
    EXPECT_FALSE(error->contains("verkeerd"));
}

TEST_F(RealServer, RefusedRecipient)
{
    OutgoingMail mail = sampleMail();
    mail.cc = {{"", "refuse@example.nl"}};
    SMTPClient client(settings());
    EXPECT_EQ(sendAndWait(client, mail), "RCPT TO:<refuse@example.nl>: 550 5.1.1 onbekende ontvanger");
}

TEST_F(RealServer, UntrustedCertificateIsRefused)
{
    SMTPClient client(settings(false));
    const auto state = startSend(client, sampleMail());
    ASSERT_TRUE(waitUntil([&] { return state->done; }, std::chrono::seconds(30)));
    EXPECT_EQ(state->errorType, "network");
    EXPECT_TRUE(state->error.value_or("").startsWith("TLS-fout: ")) << qPrintable(state->error.value_or(""));
}

} // namespace
