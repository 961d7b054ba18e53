#include "SessionHarness.h"
#include "platform/Settings.h"
#include "support/LogCapture.h"
#include "support/NetworkError.h"
#include "support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <gtest/gtest.h>

// The one-click unsubscribe request against our loopback HTTPS recorder, which answers by path
// and writes down every request.

namespace {

using namespace std::chrono_literals;

QJsonObject recorder()
{
    QFile info(QDir(qEnvironmentVariable("MAVREL_RECORDER_DIR")).filePath(QStringLiteral("server.json")));
    return info.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(info.readAll()).object() : QJsonObject();
}

class OneClickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(recorder().isEmpty()) << "the recorder does not run";
        harness.start();
        session().settings().setText(QStringLiteral("trustedCAFile"), recorder().value(QLatin1String("ca")).toString());
    }

    Session &session() const { return harness.session(); }

    // A URL of the recorder whose path begins with `route` and ends with this case's own tag.
    QUrl at(const QString &route, const QString &query = QString()) const
    {
        QUrl url(QStringLiteral("https://localhost:%1/%2/%3").arg(recorder().value(QLatin1String("port")).toInt()).arg(route, tag));
        if (!query.isEmpty())
            url.setQuery(query, QUrl::StrictMode);
        return url;
    }

    // The requests of this case, as recorded.
    QList<QJsonObject> requests() const
    {
        QList<QJsonObject> found;
        QFile file(recorder().value(QLatin1String("requests")).toString());
        if (!file.open(QIODevice::ReadOnly))
            return found;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            if (entry.value(QLatin1String("requestLine")).toString().contains(tag))
                found.append(entry);
        }
        return found;
    }

    // What the request throws: none, or the failure's text.
    std::optional<QString> outcome(const QUrl &url, std::chrono::milliseconds timeout = 60s)
    {
        try {
            runTask(session().unsubscribeOneClick(url, timeout));
            return std::nullopt;
        } catch (const DescribedError &error) {
            return error.description();
        }
    }

    QString tag = QUuid::createUuid().toString(QUuid::WithoutBraces);
    SessionHarness harness;
};

TEST_F(OneClickTest, TheRequestIsOnePostWithTheFormBodyToTheURLAsGiven)
{
    // Reserved escapes and "+" stay as they are.
    const QUrl url = at(QStringLiteral("status/204"), QStringLiteral("lijst=a%2Fb&sig=x%3Dy+z"));
    EXPECT_EQ(outcome(url), std::nullopt);

    const auto recorded = requests();
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded.first().value(QLatin1String("requestLine")).toString(),
        QStringLiteral("POST /status/204/") + tag + QStringLiteral("?lijst=a%2Fb&sig=x%3Dy+z HTTP/1.1"));
    QStringList contentTypes;
    QString length;
    for (const QJsonValue &header : recorded.first().value(QLatin1String("headers")).toArray()) {
        const QString name = header.toArray().at(0).toString().toLower();
        if (name == u"content-type")
            contentTypes << header.toArray().at(1).toString();
        if (name == u"content-length")
            length = header.toArray().at(1).toString();
    }
    EXPECT_EQ(contentTypes, QStringList{QStringLiteral("application/x-www-form-urlencoded")});
    EXPECT_EQ(length, u"26");
    EXPECT_EQ(recorded.first().value(QLatin1String("body")).toString(), u"List-Unsubscribe=One-Click");
}

TEST_F(OneClickTest, TheFinalStatusDecides)
{
    struct Case {
        const char *route;
        std::optional<QString> failure;
    };
    const Case cases[] = {
        {"status/200", std::nullopt},
        {"status/202", std::nullopt},
        {"status/204", std::nullopt},
        {"redirect/204", std::nullopt},
        {"status/300", QStringLiteral("Afmelden mislukt (300)")}, // no Location to follow
        {"status/404", QStringLiteral("Afmelden mislukt (404)")},
        {"status/500", QStringLiteral("Afmelden mislukt (500)")},
        {"redirect/404", QStringLiteral("Afmelden mislukt (404)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.route);
        tag = QUuid::createUuid().toString(QUuid::WithoutBraces);
        EXPECT_EQ(outcome(at(QString::fromLatin1(c.route))), c.failure);
    }
}

TEST_F(OneClickTest, TransportFailuresKeepTheirOwnText)
{
    // Without the setting the recorder's certificate is not trusted; with it again, it is.
    session().settings().setText(QStringLiteral("trustedCAFile"), QString());
    const auto untrusted = outcome(at(QStringLiteral("status/204")));
    ASSERT_TRUE(untrusted);
    EXPECT_TRUE(untrusted->startsWith(QLatin1String("TLS-fout: "))) << untrusted->toStdString();
    EXPECT_TRUE(requests().isEmpty());
    session().settings().setText(QStringLiteral("trustedCAFile"), recorder().value(QLatin1String("ca")).toString());
    EXPECT_EQ(outcome(at(QStringLiteral("status/204"))), std::nullopt);
    tag = QUuid::createUuid().toString(QUuid::WithoutBraces);
    session().settings().setText(QStringLiteral("trustedCAFile"), QString());
    EXPECT_NE(outcome(at(QStringLiteral("status/204"))), std::nullopt) << "a connection verified before is not used again";
    EXPECT_TRUE(requests().isEmpty());
    session().settings().setText(QStringLiteral("trustedCAFile"), recorder().value(QLatin1String("ca")).toString());
    tag = QUuid::createUuid().toString(QUuid::WithoutBraces);

    // Silence ends at the time-out.
    EXPECT_EQ(outcome(at(QStringLiteral("silent")), 300ms), u"time-out");
    EXPECT_EQ(requests().size(), 1) << "the request did arrive";

    // Nobody listens.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    EXPECT_EQ(outcome(QUrl(QStringLiteral("https://127.0.0.1:%1/status/204").arg(port))), u"verbinding geweigerd");

}

TEST_F(OneClickTest, AConfirmedICloudUnsubscribeReachesTheListsServer)
{
    LogCapture log;
    struct Case {
        const char *route;
        QString notice;
    };
    const Case cases[] = {
        {"status/202", QStringLiteral("Afgemeld bij Nieuws van Ann")},
        {"status/404", QStringLiteral("Mislukt: Afmelden mislukt (404)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.route);
        tag = QUuid::createUuid().toString(QUuid::WithoutBraces);
        MailSummary mail;
        mail.id = ICloudMail::mailId(QStringLiteral("ann@icloud.com"), QStringLiteral("INBOX"), 7);
        mail.senderName = QStringLiteral("Nieuws van Ann");
        mail.senderAddress = QStringLiteral("nieuws@ann.nl");
        session().setMails({mail});
        session().setSelectedMailIDs({mail.id});
        MailDetails shown;
        shown.unsubscribe = Unsubscribe{Unsubscribe::Kind::post, at(QString::fromLatin1(c.route))};
        session().setDetails(shown);
        session().setDetailsFor(mail.id);

        session().unsubscribe();
        ASSERT_TRUE(session().confirmUnsubscribe());
        session().setMails({}); // what is selected by the time of the answer does not matter
        runTask(session().unsubscribeConfirmed());

        EXPECT_EQ(requests().size(), 1);
        ASSERT_TRUE(session().notice());
        EXPECT_EQ(session().notice()->text, c.notice);
    }
    EXPECT_TRUE(log.contains(Logging::subsystem() + QStringLiteral(".session"), QStringLiteral("unsubscribed (one-click)")));
}

} // namespace
