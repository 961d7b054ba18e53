#include "ICloudAccountSession.h"

#include <QJsonArray>

// Forwarding an iCloud mail with its attachments through the Tuta account: the attachments come
// from the run's Dovecot, one after another, before the stand-in is asked to send.
// dovecot users: forwardthreeattachments forwardsecondfetchfails

namespace {

using namespace std::chrono_literals;

// A mail with three attachments of their own names and contents.
QByteArray threeAttachments()
{
    QByteArray mail = "From: Ann <ann@example.com>\r\nTo: Bob <bob@example.com>\r\nSubject: Drie stukken\r\n"
                      "Message-ID: <drie@voorbeeld.nl>\r\nDate: Mon, 21 Dec 2026 08:00:00 +0100\r\nMIME-Version: 1.0\r\n"
                      "Content-Type: multipart/mixed; boundary=\"grens\"\r\n\r\n"
                      "--grens\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nZie bijlagen.\r\n";
    for (const char *name : {"een.txt", "twee.txt", "drie.txt"}) {
        mail += "--grens\r\nContent-Type: text/plain; name=\"" + QByteArray(name) + "\"\r\nContent-Disposition: attachment; filename=\""
            + QByteArray(name) + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + (QByteArray("inhoud van ") + name).toBase64() + "\r\n";
    }
    return mail + "--grens--\r\n";
}

class ForwardingTest : public ICloudAccountSession {
protected:
    // A forward of the seeded mail, as the compose window would send it.
    Compose forward(const QString &name, const std::function<void(MailDetails &)> &change = {})
    {
        use(name);
        seed(threeAttachments());
        start(name, true);
        const MailSummary original = listed(known(Folder::Kind::inbox)).value(0);
        MailDetails details = runTask(session().icloudDetails(original, false));
        EXPECT_EQ(details.attachments.size(), 3);
        if (change)
            change(details);
        Compose message(Compose::Kind::forward, original, details, {});
        message.to = QStringLiteral("piet@example.org");
        harness.control(QStringLiteral("clearCalls"));
        return message;
    }

    QList<QJsonObject> sendCalls() const
    {
        QList<QJsonObject> found;
        for (const QJsonValue &call : harness.calls()) {
            if (call.toObject().value(QLatin1String("name")).toString() == u"sendMail")
                found.append(call.toObject());
        }
        return found;
    }
};

TEST_F(ForwardingTest, ThreeAttachmentsAreFetchedInOrderBeforeTheSend)
{
    const Compose message = forward(QStringLiteral("forwardthreeattachments"));
    session().setCompose(message);
    EXPECT_EQ(runTask(session().send(message, std::nullopt)), std::nullopt);

    const auto sent = sendCalls();
    ASSERT_EQ(sent.size(), 1);
    const QJsonArray files = sent.first().value(QLatin1String("args")).toArray().at(0).toObject().value(QLatin1String("files")).toArray();
    ASSERT_EQ(files.size(), 3);
    QStringList names;
    for (const QJsonValue &file : files)
        names << file.toObject().value(QLatin1String("name")).toString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("een.txt"), QStringLiteral("twee.txt"), QStringLiteral("drie.txt")}));
    EXPECT_EQ(QByteArray::fromBase64(files.at(1).toObject().value(QLatin1String("data")).toObject().value(QLatin1String("$bytes")).toString().toLatin1()),
        QByteArray("inhoud van twee.txt"));
}

TEST_F(ForwardingTest, AFailingSecondFetchSendsNothing)
{
    // The second attachment names a part the message does not have.
    const Compose message = forward(QStringLiteral("forwardsecondfetchfails"), [](MailDetails &details) { details.attachments[1].id[1] = QStringLiteral("42"); });
    session().setCompose(message);
    const auto failure = runTask(session().send(message, std::nullopt));
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->isEmpty());
    EXPECT_TRUE(sendCalls().isEmpty()) << "nothing is sent";
    EXPECT_FALSE(session().sending());
    ASSERT_TRUE(session().compose());
    EXPECT_EQ(session().compose()->id(), message.id());
}

} // namespace
