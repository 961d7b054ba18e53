#include "DovecotAccount.h"

#include "support/NetworkError.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

class ICloudGate : public DovecotAccount {
protected:
    // Runs one doveadm command about the test's user and gives what it printed.
    QByteArray doveadm(const QString &command) const
    {
        QProcess process;
        process.start(QStringLiteral("doveadm"), {QStringLiteral("-c"), serverFile(QStringLiteral("dovecot.conf")), command, user()});
        process.waitForFinished();
        return process.readAllStandardOutput();
    }

    // Ends every IMAP session of the user from the server's side, and waits until the server no
    // longer lists one: kick returns before the session's process has closed its connection.
    void kick() const
    {
        ASSERT_TRUE(doveadm(QStringLiteral("kick")).contains("kicked connections"));
        ASSERT_TRUE(waitUntil([&] { return !doveadm(QStringLiteral("who")).contains(user().toUtf8()); }, std::chrono::seconds(5)));
    }

    bool loginsReach(qsizetype count) const
    {
        return waitUntil([&] { return logins() >= count; }, std::chrono::seconds(5)) && logins() == count;
    }
};

template<typename T>
QCoro::Task<> recordEnd(QCoro::Task<T> task, int number, QList<int> &ends)
{
    co_await task;
    ends.append(number);
}

IMAPClient::Failure failureOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const IMAPClient::Failure &failure) {
        return failure;
    }
    ADD_FAILURE() << "no IMAPClient::Failure";
    return IMAPClient::Failure(QString());
}

} // namespace

TEST_F(ICloudGate, OperationsRunInArrivalOrder)
{
    const auto mail = account();
    QList<int> ends;
    auto first = recordEnd(mail->unreadCounts({inbox()}), 1, ends);
    auto second = recordEnd(mail->folders(), 2, ends);
    auto third = recordEnd(mail->mails(inbox(), 10), 3, ends);
    runTask(std::move(third));
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(ends, QList<int>({1, 2, 3}));
    EXPECT_TRUE(loginsReach(1)); // one kept connection for all three
}

TEST_F(ICloudGate, ServerRefusalReachesTheCallerAtOnce)
{
    const auto mail = account();
    const auto refusal = failureOf([&] { runTask(mail->mails(folder(QStringLiteral("Bestaat niet")), 10)); });
    EXPECT_TRUE(refusal.fromServer);
    EXPECT_TRUE(refusal.description().startsWith(u"SELECT \"Bestaat niet\": NO")) << refusal.description().toStdString();
    EXPECT_EQ(runTask(mail->folders()).size(), 6);
    EXPECT_TRUE(loginsReach(1));
}

TEST_F(ICloudGate, BrokenConnectionCostsOneSilentReconnect)
{
    const auto mail = account();
    runTask(mail->verify());
    kick();
    EXPECT_EQ(runTask(mail->folders()).size(), 6);
    EXPECT_TRUE(loginsReach(2));
}

TEST_F(ICloudGate, WrongPasswordIsNotRetried)
{
    const auto mail = std::make_shared<ICloudMail>(user(), QStringLiteral("fout"), server());
    for (const auto &attempt : std::initializer_list<std::function<void()>>{[&] { runTask(mail->verify()); },
                                                                           [&] { runTask(mail->folders()); }}) {
        const auto refusal = failureOf(attempt);
        EXPECT_TRUE(refusal.fromServer);
        EXPECT_TRUE(refusal.description().startsWith(u"LOGIN …: NO")) << refusal.description().toStdString();
    }
}

TEST(ICloudGateOffline, UnreachableServerIsTriedTwiceThenFails)
{
    QTcpServer peer; // accepts and hangs up at once, so no TLS handshake can succeed
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&peer, &QTcpServer::newConnection, [&] {
        while (auto *socket = peer.nextPendingConnection()) {
            ++connections;
            socket->abort();
            socket->deleteLater();
        }
    });
    ICloudServer server;
    server.imapHost = QStringLiteral("127.0.0.1");
    server.imapPort = peer.serverPort();
    const auto mail = std::make_shared<ICloudMail>(QStringLiteral("ann"), QStringLiteral("pw"), server);
    bool failed = false;
    try {
        runTask(mail->folders());
    } catch (const IMAPClient::Failure &failure) {
        failed = !failure.fromServer;
    } catch (const NetworkError &) {
        failed = true;
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(connections, 2);
}

TEST_F(ICloudGate, CloseCutsTheBusyConnection)
{
    const auto mail = account();
    runTask(mail->verify());
    auto busy = mail->folders();             // admitted, waiting for the server's answer
    auto queued = mail->mails(inbox(), 10);  // waiting for the gate
    runTask(mail->close());
    const auto failures = {failureOf([&] { runTask(std::move(busy)); }), failureOf([&] { runTask(std::move(queued)); })};
    for (const auto &failure : failures) {
        EXPECT_EQ(failure.description(), u"niet verbonden");
        EXPECT_FALSE(failure.fromServer);
    }
    EXPECT_EQ(runTask(mail->folders()).size(), 6); // connects anew
    EXPECT_TRUE(loginsReach(2));
}

TEST_F(ICloudGate, CloseWaitsForNothingAndTheNextOperationConnects)
{
    const auto mail = account();
    runTask(mail->close()); // never connected: nothing to do
    runTask(mail->verify());
    runTask(mail->close());
    EXPECT_EQ(runTask(mail->folders()).size(), 6);
    EXPECT_TRUE(loginsReach(2));
}

TEST_F(ICloudGate, AccountOutlivesItsOwnerWhileAnOperationRuns)
{
    auto mail = account();
    auto listing = mail->folders();
    mail.reset();
    EXPECT_EQ(runTask(std::move(listing)).size(), 6);
}

TEST_F(ICloudGate, FailedSelectForgetsTheSelectedMailbox)
{
    seed(QStringLiteral("INBOX"), plainMail(QStringLiteral("Blijft leesbaar"), QStringLiteral("<s@x>")));
    const auto mail = account();
    runTask(mail->mails(inbox(), 10)); // INBOX selected
    EXPECT_THROW(runTask(mail->mails(folder(QStringLiteral("Bestaat niet")), 10)), IMAPClient::Failure);
    // The server has no mailbox selected now: the next step must select again.
    EXPECT_EQ(runTask(mail->message(ICloudMail::mailId(user(), QStringLiteral("INBOX"), 1))).subject(), u"Blijft leesbaar");
}

TEST_F(ICloudGate, CloseWhileConnectingFailsThatOperation)
{
    const auto mail = account();
    auto connecting = mail->folders(); // admitted, still connecting
    runTask(mail->close());
    const auto failure = failureOf([&] { runTask(std::move(connecting)); });
    EXPECT_EQ(failure.description(), u"niet verbonden");
    EXPECT_EQ(runTask(mail->folders()).size(), 6);
    EXPECT_TRUE(loginsReach(2)); // the connection made for the closed operation was not kept
}
