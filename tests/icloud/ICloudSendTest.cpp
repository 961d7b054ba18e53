#include "DovecotAccount.h"

#include "protocols/OutgoingMail.h"
#include "protocols/SMTPClient.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

class ICloudSend : public DovecotAccount {
protected:
    static QString smtpDir() { return qEnvironmentVariable("MAVREL_SMTP_DIR"); }

    // Both test servers, each with its own certificate authority.
    static ICloudServer bothServers()
    {
        ICloudServer both = server();
        QFile info(QDir(smtpDir()).filePath(QStringLiteral("server.json")));
        if (info.open(QIODevice::ReadOnly)) {
            const QJsonObject object = QJsonDocument::fromJson(info.readAll()).object();
            both.smtpHost = QStringLiteral("localhost");
            both.smtpPort = quint16(object.value("port").toInt());
            both.caCertificates += QSslCertificate::fromPath(object.value("ca").toString());
        }
        return both;
    }

    // The submission server takes any user with its one password; the users of these tests
    // have that password at Dovecot too.
    QString password() const override { return QStringLiteral("geheim"); }

    std::shared_ptr<ICloudMail> sender() const
    {
        ICloudMail::Timings timings;
        timings.sentCopyWait = std::chrono::milliseconds(10);
        return std::make_shared<ICloudMail>(user(), password(), bothServers(), timings);
    }

    OutgoingMail outgoing(const QString &to) const
    {
        return OutgoingMail({QStringLiteral("Ann"), user() + QStringLiteral("@example.com")}, {{QString(), to}}, {}, {},
                            QStringLiteral("Antwoord"), QStringLiteral("Tekst"), QStringLiteral("<p>Tekst</p>"), {}, std::nullopt);
    }

    // The spooled messages that carry this Message-ID.
    static int submitted(const QString &messageId)
    {
        int count = 0;
        const QDir spool(QDir(smtpDir()).filePath(QStringLiteral("spool")));
        for (const QString &name : spool.entryList({QStringLiteral("*.eml")}, QDir::Files)) {
            QFile file(spool.filePath(name));
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(messageId.toUtf8()))
                ++count;
        }
        return count;
    }

    std::pair<qint64, std::optional<IMAPMessage>> sentCopies(quint32 originalUid) const
    {
        const auto client = otherSession();
        const qint64 copies = runTask(client->select(QStringLiteral("Sent Messages")));
        runTask(client->select(QStringLiteral("INBOX")));
        return {copies, runTask(client->envelope(originalUid))};
    }
};

} // namespace

TEST_F(ICloudSend, SendArrivesAndIsCopiedOnce)
{
    seed(QStringLiteral("INBOX"), plainMail(QStringLiteral("Vraag"), QStringLiteral("<vraag@x>")));
    const auto mail = sender();
    const OutgoingMail message = outgoing(QStringLiteral("bob@example.com"));
    runTask(mail->send(message, ICloudMail::mailId(user(), QStringLiteral("INBOX"), 1), false));
    EXPECT_EQ(submitted(message.messageId()), 1);
    const auto [copies, original] = sentCopies(1);
    EXPECT_EQ(copies, 1);
    ASSERT_TRUE(original);
    EXPECT_TRUE(original->answered);
    EXPECT_FALSE(original->forwarded);
}

TEST_F(ICloudSend, SendKeepsTheServersCopyAndFlagsForwards)
{
    seed(QStringLiteral("INBOX"), plainMail(QStringLiteral("Doorsturen"), QStringLiteral("<door@x>")));
    const auto mail = sender();
    const OutgoingMail message = outgoing(QStringLiteral("cor@example.com"));
    seed(QStringLiteral("Sent Messages"), message.rfc822(), QStringLiteral("(\\Seen)")); // as if the server filed it
    runTask(mail->send(message, ICloudMail::mailId(user(), QStringLiteral("INBOX"), 1), true));
    const auto [copies, original] = sentCopies(1);
    EXPECT_EQ(copies, 1);
    ASSERT_TRUE(original);
    EXPECT_TRUE(original->forwarded);
    EXPECT_FALSE(original->answered);
}

TEST_F(ICloudSend, SendRefusedLeavesSentUntouched)
{
    const auto mail = sender();
    try {
        runTask(mail->send(outgoing(QStringLiteral("refuse@example.com")), std::nullopt, false));
        ADD_FAILURE() << "a refused recipient was reported as sent";
    } catch (const SMTPClient::Failure &failure) {
        EXPECT_TRUE(failure.description().contains(u"550")) << failure.description().toStdString();
    }
    EXPECT_EQ(sentCopies(1).first, 0);
}

TEST_F(ICloudSend, SendSurvivesAnImapFailure)
{
    ICloudServer servers = bothServers();
    servers.imapPort = 1; // nobody listens there
    ICloudMail::Timings timings;
    timings.sentCopyWait = std::chrono::milliseconds(0);
    const auto mail = std::make_shared<ICloudMail>(user(), password(), servers, timings);
    const OutgoingMail message = outgoing(QStringLiteral("dirk@example.com"));
    runTask(mail->send(message, ICloudMail::mailId(user(), QStringLiteral("INBOX"), 1), false));
    EXPECT_EQ(submitted(message.messageId()), 1);
}
