#include "feed/FeedServer.h"

#include "RawClient.h"
#include "TestFeedProvider.h"
#include "support/Json.h"
#include "support/RunTask.h"
#include "support/TempDir.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

mode_t modeOf(const QString &path)
{
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

class FeedServerTest : public TempDirTest {
protected:
    void start(FeedServer::Limits limits = {})
    {
        m_server = std::make_unique<FeedServer>(m_provider, endpointFile(), limits);
        m_server->start();
        QFile file(endpointFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        m_endpointBytes = file.readAll();
        const auto info = FeedEndpoint::Info::fromJson(Json::parse(m_endpointBytes).value_or(QJsonValue()));
        ASSERT_TRUE(info.has_value()) << m_endpointBytes.toStdString();
        m_info = *info;
    }

    QString endpointFile() const { return path(QStringLiteral("group/mavrel-feed.json")); }

    // A request with the right token.
    QByteArray authorized(const QByteArray &method, const QByteArray &target, const QByteArray &body = {}) const
    {
        QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + m_info.token.toLatin1();
        if (!body.isEmpty())
            request += "\r\nContent-Length: " + QByteArray::number(body.size());
        return request + "\r\n\r\n" + body;
    }

    std::unique_ptr<QNetworkReply> fetch(const QByteArray &method, const QString &target, const QByteArray &body = {})
    {
        m_network.setProxy(QNetworkProxy::NoProxy);
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_info.port).arg(target)));
        request.setRawHeader("Authorization", "Bearer " + m_info.token.toLatin1());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(m_network.sendCustomRequest(request, method, body));
        EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); }));
        return reply;
    }

    std::shared_ptr<TestFeedProvider> m_provider = std::make_shared<TestFeedProvider>();
    std::unique_ptr<FeedServer> m_server;
    QByteArray m_endpointBytes;
    FeedEndpoint::Info m_info;
    QNetworkAccessManager m_network;
};

TEST_F(FeedServerTest, EndpointFileHoldsPortAndTokenForTheOwnerOnly)
{
    start();
    EXPECT_EQ(m_endpointBytes, QByteArray(R"({"port":)") + QByteArray::number(m_info.port) + R"(,"token":")" + m_server->token().toLatin1() + R"("})");
    EXPECT_NE(m_info.port, 0);
    EXPECT_EQ(m_info.token, m_server->token());
    EXPECT_EQ(m_info.token.size(), 44);
    EXPECT_EQ(QByteArray::fromBase64(m_info.token.toLatin1(), QByteArray::AbortOnBase64DecodingErrors).size(), 32);
    EXPECT_EQ(modeOf(endpointFile()), 0600u);
    EXPECT_EQ(modeOf(path(QStringLiteral("group"))), 0700u);
}

TEST(FeedEndpointTest, FileLiesInTheApplicationGroupsFolderUnderTheRuntimeDirectory)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    ASSERT_FALSE(runtime.isEmpty());
    EXPECT_EQ(FeedEndpoint::file(), runtime + QStringLiteral("/" MAVREL_APP_GROUP "/mavrel-feed.json"));
}

TEST_F(FeedServerTest, EveryServerHasItsOwnToken)
{
    const FeedServer first(m_provider, std::nullopt);
    const FeedServer second(m_provider, std::nullopt);
    EXPECT_NE(first.token(), second.token());
}

TEST_F(FeedServerTest, EndpointThatCannotBeWrittenPublishesNothingAndTheServerRuns)
{
    QFile blocker(path(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FeedServer server(m_provider, path(QStringLiteral("blocker/group/mavrel-feed.json")));
    EXPECT_NO_THROW(server.start());
    EXPECT_EQ(QDir(path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{QStringLiteral("blocker")});
}

TEST_F(FeedServerTest, StopDeletesTheFileAndTakesNoNewConnections)
{
    start();
    m_server->stop();
    EXPECT_FALSE(QFile::exists(endpointFile()));

    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(authorized("GET", "/feed/items")); });
    socket.connectToHost(QHostAddress::LocalHost, m_info.port);
    EXPECT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(FeedServerTest, ListenerBindsLoopbackOnly)
{
    start();
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        QTcpSocket socket;
        socket.setProxy(QNetworkProxy::NoProxy);
        socket.connectToHost(address, m_info.port);
        EXPECT_FALSE(socket.waitForConnected(2000)) << address.toString().toStdString();
    }
}

TEST_F(FeedServerTest, ListRouteOverHttp)
{
    start();
    const auto reply = fetch("GET", QStringLiteral("/feed/items"));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(reply->rawHeader("Content-Type"), "application/json");
    EXPECT_EQ(reply->rawHeader("Connection"), "close");
    EXPECT_EQ(reply->rawHeader("Cache-Control"), "no-store");
    const auto items = Json::readList<FeedItem>(Json::parse(reply->readAll()).value_or(QJsonValue()));
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 2);
    EXPECT_EQ(items->first().id, QStringLiteral("tuta-list/mail-1"));
    EXPECT_EQ(items->first().date, Date::fromSecondsSince1970(1725365109)); // whole seconds on the wire
    EXPECT_FALSE(items->first().html.has_value());
}

TEST_F(FeedServerTest, ItemRouteOverHttp)
{
    start();
    const auto reply = fetch("GET", QStringLiteral("/feed/items/tuta-list/mail-1"));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const auto item = FeedItem::fromJson(Json::parse(reply->readAll()).value_or(QJsonValue()));
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->html, QStringLiteral("<p>Hallo</p>"));
    EXPECT_EQ(item->link, QStringLiteral("kelv://mavrel/mail/tuta-list/mail-1"));
}

TEST_F(FeedServerTest, ReadRouteOverHttp)
{
    start();
    const auto reply = fetch("POST", QStringLiteral("/feed/items/tuta-list/mail-1/read"), R"({"read":true})");
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(reply->readAll(), R"({"ok":true})");
    EXPECT_FALSE(m_provider->snapshot().first().unread);
}

// Every client here half-closes after its request, and still gets the whole answer.
TEST_F(FeedServerTest, ErrorAnswersOverTheWire)
{
    start();
    const QByteArray token = m_info.token.toLatin1();
    const struct {
        const char *name;
        QByteArray request;
        HTTPResponse response;
    } cases[] = {
        {"origin before token", "GET /feed/items HTTP/1.1\r\nOrigin: http://x\r\n\r\n", HTTPResponse::error(403, "no browsers")},
        {"no token", "GET /feed/items HTTP/1.1\r\n\r\n", HTTPResponse::error(401, "token")},
        {"wrong token", "GET /feed/items HTTP/1.1\r\nAuthorization: Bearer " + token.chopped(2) + "==\r\n\r\n", HTTPResponse::error(401, "token")},
        {"unknown route", authorized("GET", "/feed"), HTTPResponse::error(404, "not found")},
        {"unknown item", authorized("GET", "/feed/items/tuta-list/mail-9"), HTTPResponse::error(404, "not found")},
        {"bad read body", authorized("POST", "/feed/items/tuta-list/mail-1/read", R"({"read":"ja"})"), HTTPResponse::error(400, "bad request")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(exchange(m_info.port, c.request).toStdString(), c.response.serialized().toStdString()) << c.name;
}

TEST_F(FeedServerTest, ProviderFailureOverTheWire)
{
    m_provider->setFailing(true);
    start();
    EXPECT_EQ(exchange(m_info.port, authorized("GET", "/feed/items")), HTTPResponse::error(500, "mavrel").serialized());
}

TEST_F(FeedServerTest, WhatDoesNotParseGetsNoAnswer)
{
    start();
    const struct {
        const char *name;
        QByteArray request;
    } cases[] = {
        {"incomplete head", authorized("GET", "/feed/items").chopped(2)},
        {"head not UTF-8", authorized("GET", "/feed/\xff")},
        {"two-word request line", "GET /feed/items\r\n\r\n"},
        {"negative length", "POST /feed/items/a/b/read HTTP/1.1\r\nContent-Length: -4\r\n\r\n"},
        {"body over the limit", "POST /feed/items/a/b/read HTTP/1.1\r\nContent-Length: 65537\r\n\r\n" + QByteArray(65537, ' ')},
        {"body cut short", "POST /feed/items/a/b/read HTTP/1.1\r\nContent-Length: 20\r\n\r\n{\"read\":true}"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(exchange(m_info.port, c.request), QByteArray()) << c.name;
}

TEST_F(FeedServerTest, RequestSentOneByteAtATimeIsAnswered)
{
    start();
    RawClient client(m_info.port);
    client.sendByteByByte(authorized("POST", "/feed/items/tuta-list/mail-1/read", R"({"read":true})"));
    EXPECT_EQ(client.receiveUntilClosed(), HTTPResponse({200, R"({"ok":true})"}).serialized());
}

TEST_F(FeedServerTest, OnlyTheFirstOfTwoRequestsOnOneConnectionIsAnswered)
{
    start();
    RawClient client(m_info.port);
    client.send(authorized("GET", "/feed/items/icloud-abc/42") + authorized("POST", "/feed/items/icloud-abc/42/read", R"({"read":true})"));
    const QByteArray received = client.receiveUntilClosed();
    EXPECT_TRUE(received.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ(received.count("HTTP/1.1"), 1);
    EXPECT_FALSE(m_provider->snapshot()[1].unread); // unchanged: the second request was never read
    EXPECT_TRUE(received.endsWith("\"unread\":false}"));
}

TEST_F(FeedServerTest, StreamWithoutARequestIsCutOff)
{
    start();
    RawClient client(m_info.port);
    client.send(QByteArray(FeedConnection::maxGathered + 1, 'x'));
    EXPECT_EQ(client.receiveUntilClosed(), QByteArray());
}

TEST_F(FeedServerTest, SilentPeerIsCutOffAfterTheTimeLimit)
{
    start({.request = 100ms, .response = 100ms});
    RawClient client(m_info.port);
    client.send("GET /feed/items HTTP/1.1\r\n");
    EXPECT_EQ(client.receiveUntilClosed(), QByteArray());
}

TEST_F(FeedServerTest, StopWhileTheProviderWaitsOnTheGuiThreadStillAnswers)
{
    QObject gui;
    m_provider->holdOn(&gui);
    start();
    RawClient client(m_info.port);
    client.send(authorized("GET", "/feed/items/icloud-abc/42"));
    ASSERT_TRUE(waitUntil([&] { return m_provider->waitingCalls() == 1; }));

    m_server->stop();
    EXPECT_FALSE(QFile::exists(endpointFile()));
    m_provider->release();
    EXPECT_TRUE(client.receiveUntilClosed().startsWith("HTTP/1.1 200 OK\r\n"));
}

TEST_F(FeedServerTest, DestroyingWhileTheProviderWaitsOnTheGuiThreadDoesNotWait)
{
    QObject gui;
    m_provider->holdOn(&gui);
    start();
    RawClient client(m_info.port);
    client.send(authorized("GET", "/feed/items"));
    ASSERT_TRUE(waitUntil([&] { return m_provider->waitingCalls() == 1; }));

    m_server.reset(); // returns although the request still waits on this very thread
    EXPECT_FALSE(QFile::exists(endpointFile()));
    EXPECT_EQ(client.receiveUntilClosed(), QByteArray());
    m_provider->release(); // the late answer finds nobody to go to
    drainEvents();
    EXPECT_EQ(m_provider->waitingCalls(), 0);
}

} // namespace
