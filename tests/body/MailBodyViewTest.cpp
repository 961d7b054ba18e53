#include "ui/body/MailBodyPage.h"
#include "ui/body/MailBodyView.h"
#include "ui/body/MailPageSchemeHandler.h"
#include "ui/body/RemoteContentInterceptor.h"

#include "support/SslLoopbackServer.h"
#include "support/TestCertificates.h"
#include "TrustedHome.h"

#include <QDesktopServices>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEngineScript>
#include <gtest/gtest.h>

void beforeApplication()
{
    MailPageSchemeHandler::registerScheme();
    static const TrustedHome home;
}

namespace {

// A loopback web server, plain or TLS with the test CA's certificate, that counts what reaches it.
class CountingServer : public SslLoopbackServer {
public:
    explicit CountingServer(bool secure = false)
        : m_scheme(secure ? QStringLiteral("https") : QStringLiteral("http"))
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this, secure] {
            while (QSslSocket *socket = nextPendingSslConnection()) {
                ++connections;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    requested.append(QString::fromLatin1(request.left(request.indexOf('\r'))));
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
                if (secure) {
                    socket->setSslConfiguration(identity().serverConfiguration());
                    socket->startServerEncryption();
                }
            }
        });
    }
    QString url(const QString &path) const { return QStringLiteral("%1://127.0.0.1:%2/%3").arg(m_scheme).arg(serverPort()).arg(path); }
    int connections = 0;
    QStringList requested; // request lines, such as "GET /img HTTP/1.1"

private:
    static const TestCertificates::Identity &identity()
    {
        static const TestCertificates::Identity server = TestCertificates::shared().server();
        return server;
    }

    QString m_scheme;
};

// Records what the view hands to the desktop instead of opening it.
class OpenedLinks : public QObject {
    Q_OBJECT
public:
    OpenedLinks()
    {
        for (const char *scheme : {"http", "https", "mailto", "file", "smb"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~OpenedLinks() override
    {
        for (const char *scheme : {"http", "https", "mailto", "file", "smb"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

class MailBodyViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        view.resize(640, 400);
        view.setOnShown([this] { ++shown; });
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Shows a body and waits until the view reports it.
    void showBody(const QString &html, bool allow = false, Id id = {QStringLiteral("m1")})
    {
        const int before = shown;
        view.display(html, allow, false, id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown > before; }, 30000));
    }

    // A script in the application's own world, which the page's disabled scripts leave running.
    QVariant script(const QString &source)
    {
        std::optional<QVariant> result;
        view.page()->runJavaScript(source, QWebEngineScript::ApplicationWorld, [&](const QVariant &value) { result = value; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
        return result.value_or(QVariant());
    }

    void clickElement(const QString &id)
    {
        const QVariantList box = script(QStringLiteral(
            "(function(){var r=document.getElementById('%1').getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()")
                .arg(id)).toList();
        ASSERT_EQ(box.size(), 2);
        QWidget *target = view.focusProxy() ? view.focusProxy() : &view;
        const QPoint at(int(box.at(0).toDouble()), int(box.at(1).toDouble()));
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
    }

    // Lets late requests and navigations arrive; absence cannot be awaited.
    static void settle() { QTest::qWait(400); }

    MailBodyView view;
    int shown = 0;
};

TEST_F(MailBodyViewTest, TheMailsScriptsNeverRunWhileTheViewsOwnDo)
{
    showBody(QStringLiteral("<p id=t>origineel</p><script>document.getElementById('t').textContent='script'</script>"
                            "<img src=\"data:,x\" onerror=\"document.getElementById('t').textContent='handler'\">"
                            "<body onload=\"document.getElementById('t').textContent='onload'\">"));
    settle();
    EXPECT_EQ(script(QStringLiteral("document.getElementById('t').textContent")).toString(), QStringLiteral("origineel"));
    EXPECT_EQ(script(QStringLiteral("6 * 7")).toInt(), 42);
}

// Every way a mail reaches for the net, and whether it is an https image or media request,
// the only kind remote content being allowed lets through.
struct RemoteReach {
    const char *name;
    QString body; // %1 and %2: two addresses on the server
    bool imageOrMedia;
};

QList<RemoteReach> remoteReaches()
{
    return {
        {"img", QStringLiteral("<img src=\"%1\">"), true},
        {"srcset", QStringLiteral("<img src=\"data:,x\" srcset=\"%1 1x\">"), true},
        {"css background", QStringLiteral("<div style=\"width:50px;height:50px;background:url('%1')\"></div>"), true},
        {"stylesheet", QStringLiteral("<link rel=stylesheet href=\"%1\">"), false},
        {"prefetch", QStringLiteral("<link rel=prefetch href=\"%1\">"), false},
        {"video poster", QStringLiteral("<video poster=\"%1\" src=\"%2\"></video>"), true},
        {"iframe", QStringLiteral("<iframe src=\"%1\"></iframe>"), false},
    };
}

QString reaching(const RemoteReach &reach, const CountingServer &server)
{
    return reach.body.arg(server.url(QStringLiteral("a")), server.url(QStringLiteral("b")));
}

TEST_F(MailBodyViewTest, NothingRemoteLoadsBlockedAndPlainHttpNeverEvenWhenAllowed)
{
    CountingServer server;
    int mail = 0;
    for (const RemoteReach &reach : remoteReaches()) {
        const Id id{QString::number(++mail)};
        showBody(reaching(reach, server), false, id);
        settle();
        EXPECT_EQ(server.connections, 0) << reach.name;
        showBody(reaching(reach, server), true, id);
        settle();
        EXPECT_EQ(server.connections, 0) << "allowed: " << reach.name;
    }
}

TEST_F(MailBodyViewTest, HttpsImagesAndMediaLoadOnceAllowedAndNothingElse)
{
    CountingServer server(true);
    int mail = 0;
    for (const RemoteReach &reach : remoteReaches()) {
        const Id id{QString::number(++mail)};
        showBody(reaching(reach, server), false, id);
        settle();
        EXPECT_EQ(server.requested, QStringList()) << reach.name;
        showBody(reaching(reach, server), true, id);
        if (reach.imageOrMedia)
            EXPECT_TRUE(QTest::qWaitFor([&] { return !server.requested.isEmpty(); }, 10000)) << "allowed: " << reach.name;
        else
            settle();
        EXPECT_EQ(!server.requested.isEmpty(), reach.imageOrMedia) << "allowed: " << reach.name << " " << server.requested.join(QLatin1Char(',')).toStdString();
        server.requested.clear();
    }
}

TEST_F(MailBodyViewTest, ARemoteRequestPassesOnlyAsAnHttpsImageOrMediaOfThePageAllowedForIt)
{
    using Type = QWebEngineUrlRequestInfo::ResourceType;
    const QUrl page(QStringLiteral("mavrel-mail://page/7"));
    const QUrl earlier(QStringLiteral("mavrel-mail://page/6"));
    const QUrl image(QStringLiteral("https://tracker.example/p.gif"));
    struct Case {
        const char *name;
        QUrl url;
        QUrl firstParty;
        Type type;
        QUrl allowed;
        bool passes;
    } const cases[] = {
        {"own page", page, page, Type::ResourceTypeMainFrame, {}, true},
        {"data image", QUrl(QStringLiteral("data:image/png;base64,AA==")), page, Type::ResourceTypeImage, {}, true},
        {"https image, not allowed", image, page, Type::ResourceTypeImage, {}, false},
        {"https image, allowed", image, page, Type::ResourceTypeImage, page, true},
        {"https media, allowed", image, page, Type::ResourceTypeMedia, page, true},
        {"HTTPS written in capitals", QUrl(QStringLiteral("HTTPS://tracker.example/p.gif")), page, Type::ResourceTypeImage, page, true},
        {"http image, allowed", QUrl(QStringLiteral("http://tracker.example/p.gif")), page, Type::ResourceTypeImage, page, false},
        {"https style sheet, allowed", image, page, Type::ResourceTypeStylesheet, page, false},
        {"https frame, allowed", image, page, Type::ResourceTypeSubFrame, page, false},
        {"https prefetch, allowed", image, page, Type::ResourceTypePrefetch, page, false},
        {"late request of an earlier page", image, earlier, Type::ResourceTypeImage, page, false},
        {"file", QUrl(QStringLiteral("file:///etc/passwd")), page, Type::ResourceTypeImage, page, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RemoteContentInterceptor::permitted(c.url, c.firstParty, c.type, c.allowed), c.passes) << c.name;
}

TEST_F(MailBodyViewTest, ClickedWebAndMailLinksGoToTheDesktopAndNothingNavigates)
{
    OpenedLinks opened;
    CountingServer server;
    showBody(QStringLiteral(
        "<style>a{display:block;height:30px}</style>"
        "<a id=http href=\"http://example.org/a\">http</a>"
        "<a id=https href=\"HTTPS://example.org/b\">https</a>"
        "<a id=mail href=\"mailto:iemand@example.org\">mail</a>"
        "<a id=file href=\"file:///etc/passwd\">file</a>"
        "<a id=js href=\"javascript:document.body.textContent='weg'\">js</a>"
        "<a id=blank target=_blank href=\"https://example.org/c\">blank</a>"
        "<a id=anchor href=\"#onder\">anchor</a><p id=onder>onder</p>"));
    const QUrl page = view.url();
    // A refused navigation starts and fails at once; none may finish.
    QSignalSpy finished(&view, &QWebEngineView::loadFinished);
    for (const char *id : {"http", "https", "mail", "file", "js", "blank", "anchor"}) {
        clickElement(QString::fromLatin1(id));
        settle();
        EXPECT_EQ(view.url().adjusted(QUrl::RemoveFragment), page) << id;
    }
    for (const QList<QVariant> &each : finished)
        EXPECT_FALSE(each.at(0).toBool());
    EXPECT_EQ(opened.urls, (QList<QUrl>{QUrl(QStringLiteral("http://example.org/a")), QUrl(QStringLiteral("HTTPS://example.org/b")),
                               QUrl(QStringLiteral("mailto:iemand@example.org")), QUrl(QStringLiteral("https://example.org/c"))}));
    EXPECT_NE(script(QStringLiteral("document.body.textContent")).toString(), QStringLiteral("weg"));
    EXPECT_EQ(shown, 1);
}

TEST_F(MailBodyViewTest, AMetaRefreshAndAFormGoNowhere)
{
    CountingServer server;
    showBody(QStringLiteral("<meta http-equiv=refresh content=\"0; url=%1\">"
                            "<form id=f action=\"%2\" method=post><input name=q value=x><button id=go>Verstuur</button></form>")
                 .arg(server.url(QStringLiteral("refresh")), server.url(QStringLiteral("form"))));
    const QUrl page = view.url();
    clickElement(QStringLiteral("go"));
    settle();
    EXPECT_EQ(view.url(), page);
    EXPECT_EQ(server.connections, 0);
}

TEST_F(MailBodyViewTest, TheSameMailReloadsAtItsPositionAnotherAtTheTopARedrawNotAtAll)
{
    const QString tall = QStringLiteral("<div style=\"height:5000px\">lang</div>");
    showBody(tall);
    script(QStringLiteral("window.scrollTo(0, 1250)"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return script(QStringLiteral("window.scrollY")).toDouble() == 1250.0; }, 5000));

    QSignalSpy loads(&view, &QWebEngineView::loadStarted);
    view.display(tall, false, false, Id{QStringLiteral("m1")});
    QCoreApplication::processEvents();
    EXPECT_EQ(loads.count(), 0);

    showBody(tall, true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return script(QStringLiteral("window.scrollY")).toDouble() == 1250.0; }, 5000));

    showBody(tall, false, Id{QStringLiteral("m2")});
    EXPECT_EQ(script(QStringLiteral("window.scrollY")).toDouble(), 0.0);
    EXPECT_EQ(loads.count(), 2);
}

TEST_F(MailBodyViewTest, OnlyTheNewestOfTwoQuickChangesLoads)
{
    showBody(QStringLiteral("<p>een</p>"));
    QSignalSpy loads(&view, &QWebEngineView::loadStarted);
    view.display(QStringLiteral("<p>twee</p>"), false, false, Id{QStringLiteral("m1")});
    showBody(QStringLiteral("<p>drie</p>"));
    settle();
    EXPECT_EQ(loads.count(), 1);
    EXPECT_EQ(script(QStringLiteral("document.body.textContent")).toString(), QStringLiteral("drie"));
}

TEST_F(MailBodyViewTest, LargeMailsShow)
{
    const QString text(2 * 1024 * 1024, QLatin1Char('a'));
    showBody(QStringLiteral("<p>") + text + QStringLiteral("</p>"));
    EXPECT_GE(script(QStringLiteral("document.body.textContent.length")).toInt(), 2 * 1024 * 1024);

    const QByteArray png = QByteArray(5 * 1024 * 1024, 'A').toBase64();
    showBody(QStringLiteral("<img id=i src=\"data:image/png;base64,%1\"><p id=t>na</p>").arg(QString::fromLatin1(png)), false,
        Id{QStringLiteral("m2")});
    EXPECT_EQ(script(QStringLiteral("document.getElementById('t').textContent")).toString(), QStringLiteral("na"));
}

TEST(MailBodyViewNumbers, TheScrollScriptGetsTheShortestNumberWithAFraction)
{
    EXPECT_EQ(MailBodyView::scriptNumber(1250.0), QStringLiteral("1250.0"));
    EXPECT_EQ(MailBodyView::scriptNumber(1250.5), QStringLiteral("1250.5"));
    EXPECT_EQ(MailBodyView::scriptNumber(0.1), QStringLiteral("0.1"));
}

} // namespace

#include "MailBodyViewTest.moc"
