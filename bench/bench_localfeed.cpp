// The local feed as a reader asks it: GET /feed/items from the server a signed-in session starts,
// with 100 Tuta newsletters from the stand-in web client and 100 iCloud newsletters from a real
// Dovecot started for the run; and the hop of the provider from the server's thread to the GUI
// thread and back while the GUI thread is idle. As root, on one line:
//   QT_QPA_PLATFORM=offscreen QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu QTWEBENGINE_DISABLE_SANDBOX=1
//   (from the build folder) bench/mavrel_bench --benchmark_filter=localFeed
#include "BenchEnvironment.h"
#include "LocalFeed.h"
#include "Session.h"
#include "async/Spawn.h"
#include "support/RunTask.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr int newsletters = 100;
const QString user = QStringLiteral("feedbench");
const QString dovecotScript = QStringLiteral(MAVREL_SOURCE_DIR "/tests/servers/dovecot.sh");

QByteArray icloudNewsletter(int i)
{
    return QStringLiteral("From: Krant <nieuws@krant.example>\r\nTo: feedbench@example.org\r\nSubject: Editie %1\r\n"
                          "Message-ID: <e%1@krant.example>\r\nDate: Mon, 21 Dec 2026 08:00:00 +0100\r\n"
                          "List-Unsubscribe: <https://krant.example/af>\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>Editie %1.</p>\r\n")
        .arg(i)
        .toUtf8();
}

double milliseconds(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

// A Dovecot with the account's "Nieuwsbrieven" filled, and a session signed in to the stand-in
// whose "Nieuwsbrieven" holds as many, with that account beside it.
struct FeedBench {
    QTemporaryDir dir;
    QString dovecot;
    ICloudServer server;
    std::unique_ptr<Session> session;
    std::string failure = "not set up"; // empty once ready

    FeedBench()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("nl.quorvale.mavrel.*=false"));
        dovecot = dir.filePath(QStringLiteral("dovecot"));
        QProcess::execute(dovecotScript, {QStringLiteral("start"), dovecot, user});
        const auto text = [&](const QString &name) {
            QFile file(QDir(dovecot).filePath(name));
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
        };
        server.imapHost = QStringLiteral("localhost");
        server.imapPort = text(QStringLiteral("port")).toUShort();
        server.caCertificates = QSslCertificate::fromPath(QDir(dovecot).filePath(QStringLiteral("ca.pem")));
        const auto client = server.imapClient();
        runTask(client->connect());
        runTask(client->login(user, QStringLiteral("pw-") + user));
        runTask(client->create(Feed::folderName()));
        for (int i = 0; i < newsletters; ++i)
            runTask(client->append(Feed::folderName(), icloudNewsletter(i), QStringLiteral("()")));
        runTask(client->logout());

        SessionEnvironment environment = benchEnvironment(dir);
        environment.icloudServer = server;
        session = std::make_unique<Session>(environment);
        if (!waitUntil([&] { return session->workerReady() && session->state() == Session::State::Kind::loggedOut; }, std::chrono::seconds(60))) {
            failure = "the web client did not start";
            return;
        }
        runTask(session->login(QStringLiteral("demo@demo.mavrel.nl"), QStringLiteral("mavrel-demo")));
        if (session->state() != Session::State::Kind::loggedIn || !waitUntil([&] { return bool(session->feedServer); })) {
            failure = "no signed-in session with its feed server";
            return;
        }
        // The stand-in's folder holds three; the first custom folder a delivery finds is it.
        for (int i = 3; i < newsletters; ++i) {
            runTask(session->bridge->call(QStringLiteral("nuvoTest"), QStringLiteral("deliver"),
                {QJsonObject{{"folderType", "0"}, {"subject", QStringLiteral("Tuta-editie %1").arg(i)}, {"newsletter", true}}, false}));
        }
        auto account = std::make_shared<ICloudMail>(user, QStringLiteral("pw-") + user, server);
        const Session::Folders folders = runTask(account->folders());
        session->setICloudAccounts({account});
        session->setICloudFolders({{user, folders}});
        failure.clear();
    }

    ~FeedBench()
    {
        session.reset();
        QProcess::execute(dovecotScript, {QStringLiteral("stop"), dovecot});
        dir.setAutoRemove(false);
        waitUntil([&] { return QDir(dir.path()).removeRecursively(); }, std::chrono::seconds(5));
    }

    QJsonObject endpoint() const
    {
        QFile file(dir.filePath(QStringLiteral("feed.json")));
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object();
    }
};

void localFeedItems(benchmark::State &state)
{
    FeedBench bench;
    if (!bench.failure.empty()) {
        state.SkipWithError(bench.failure.c_str());
        return;
    }
    const QJsonObject endpoint = bench.endpoint();
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/feed/items").arg(endpoint.value("port").toInt())));
    request.setRawHeader("Authorization", "Bearer " + endpoint.value("token").toString().toUtf8());
    QNetworkAccessManager network;
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QNetworkReply *reply = network.get(request);
        waitUntil([&] { return reply->isFinished(); }, std::chrono::seconds(30));
        const qint64 elapsed = timer.nsecsElapsed();
        const QJsonArray items = QJsonDocument::fromJson(reply->readAll()).array();
        reply->deleteLater();
        if (items.size() != 2 * newsletters) {
            state.SkipWithError("not every newsletter in the list");
            break;
        }
        state.SetIterationTime(double(elapsed) / 1e9);
        samples.push_back(milliseconds(elapsed));
    }
    if (!samples.empty()) {
        std::sort(samples.begin(), samples.end());
        state.counters["median_ms"] = samples.at(samples.size() / 2);
    }
}
BENCHMARK(localFeedItems)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

// The provider of a session that is gone answers after one hop to the GUI thread and back, so
// its answer times the hop alone. Asked from a thread of its own, as the server asks.
void localFeedHop(benchmark::State &state)
{
    LocalFeed feed(nullptr);
    constexpr int hops = 2000;
    std::vector<qint64> taken;
    taken.reserve(hops);
    QThread asker;
    asker.start();
    QObject home;
    home.moveToThread(&asker);
    for (auto _ : state) {
        taken.clear();
        std::atomic<bool> done = false;
        Async::spawn([&]() -> QCoro::Task<> {
            for (int i = 0; i < hops; ++i) {
                QElapsedTimer timer;
                timer.start();
                co_await feed.items();
                taken.push_back(timer.nsecsElapsed());
            }
            done = true;
        }, &home);
        waitUntil([&] { return done.load(); }, std::chrono::seconds(60));
        std::sort(taken.begin(), taken.end());
        state.SetIterationTime(double(taken.at(taken.size() / 2)) / 1e9);
        state.counters["median_ms"] = milliseconds(taken.at(taken.size() / 2));
    }
    asker.quit();
    asker.wait();
}
BENCHMARK(localFeedHop)->Iterations(3)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
