#include "protocols/IMAPClient.h"
#include "protocols/IMAPResponseReader.h"
#include "protocols/IMAPResponses.h"
#include "support/RunTask.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A Dovecot answer to the summary FETCH, as the wire carries it: `count` responses with their
// header-fields literals, then the tagged OK.
QByteArray summaryTranscript(int count)
{
    QByteArray transcript;
    for (int i = 1; i <= count; ++i) {
        const QByteArray headers = i % 3 == 0
            ? "List-Unsubscribe: <mailto:uit@nieuws.example.nl?subject=uit>\r\nContent-Type: multipart/alternative;\r\n boundary=\"b" + QByteArray::number(i) + "\"\r\n\r\n"
            : "Content-Type: text/plain; charset=utf-8\r\n\r\n";
        transcript += "* " + QByteArray::number(i) + " FETCH (UID " + QByteArray::number(1000 + i) + " FLAGS (\\Seen"
            + (i % 5 == 0 ? " $Forwarded" : "") + ") INTERNALDATE \"" + QByteArray::number(1 + i % 28)
            + "-Mar-2024 10:" + QByteArray::number(10 + i % 50) + ":00 +0100\" ENVELOPE (\"Tue, 5 Mar 2024 10:00:00 +0100\" \"Bericht nummer "
            + QByteArray::number(i) + " over de planning van volgende week\" ((\"Anna Bakker\" NIL \"anna\" \"example.nl\")) "
            "((\"Anna Bakker\" NIL \"anna\" \"example.nl\")) ((\"Anna Bakker\" NIL \"anna\" \"example.nl\")) ((NIL NIL \"bob\" \"example.nl\")) "
            "NIL NIL NIL \"<m" + QByteArray::number(i) + "@example.nl>\") BODY[HEADER.FIELDS (LIST-UNSUBSCRIBE CONTENT-TYPE)] {"
            + QByteArray::number(headers.size()) + "}\r\n" + headers + ")\r\n";
    }
    return transcript + "S3 OK Fetch completed (0.012 + 0.000 secs).\r\n";
}

// The reader and the FETCH parsing over a transcript held in memory, in 256 KiB reads.
void summaryFetch(benchmark::State &state)
{
    const QByteArray transcript = summaryTranscript(int(state.range(0)));
    constexpr qsizetype chunk = 262144;
    for (auto _ : state) {
        IMAPResponseReader reader;
        qsizetype messages = 0;
        for (qsizetype at = 0; at < transcript.size(); at += chunk) {
            reader.append(QByteArrayView(transcript).sliced(at, std::min(chunk, transcript.size() - at)));
            QByteArray response;
            while (reader.next(response) == IMAPResponseReader::Status::response)
                messages += IMAP::message(response).has_value();
        }
        benchmark::DoNotOptimize(messages);
    }
    state.SetBytesProcessed(state.iterations() * transcript.size());
}

} // namespace

BENCHMARK(summaryFetch)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

// Against a Dovecot on loopback with 10,000 messages: newest() for all of them on a logged-in
// client, alternating with a bare TLS socket that sends the same FETCH and reads to the tagged OK.
// Starts its own server from tests/servers; run it outside the parallel test run.
namespace {

QString dovecotScript()
{
    return QStringLiteral(MAVREL_SOURCE_DIR "/tests/servers/dovecot.sh");
}

QCoro::Task<> seed(IMAPClient &client, int count)
{
    for (int i = 0; i < count; ++i) {
        const QByteArray mail = "From: Anna Bakker <anna@example.nl>\r\nSubject: Bericht " + QByteArray::number(i)
            + "\r\nMessage-ID: <m" + QByteArray::number(i) + "@example.nl>\r\nContent-Type: text/plain\r\n\r\nTekst.\r\n";
        co_await client.append(QStringLiteral("INBOX"), mail, QStringLiteral("()"));
    }
}

double bareFetch(quint16 port, const QList<QSslCertificate> &ca, const QByteArray &login)
{
    QSslSocket socket;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(ca);
    socket.setSslConfiguration(configuration);
    socket.connectToHostEncrypted(QStringLiteral("localhost"), port);
    socket.waitForEncrypted(30000);
    auto readUntil = [&socket](const QByteArray &end) {
        QByteArray received;
        while (!received.contains(end) && socket.waitForReadyRead(30000))
            received += socket.readAll();
    };
    readUntil("\r\n");
    socket.write("A1 LOGIN " + login + "\r\nA2 SELECT INBOX\r\n");
    readUntil("A2 OK");
    QElapsedTimer timer;
    timer.start();
    socket.write("A3 FETCH 1:10000 (UID FLAGS INTERNALDATE ENVELOPE BODY.PEEK[HEADER.FIELDS (LIST-UNSUBSCRIBE CONTENT-TYPE)])\r\n");
    QByteArray tail;
    while (!tail.contains("\r\nA3 OK") && socket.waitForReadyRead(30000))
        tail = tail.right(16) + socket.readAll();
    return timer.nsecsElapsed() / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void newestAgainstDovecot(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString run = folder.filePath(QStringLiteral("dovecot"));
    if (QProcess::execute(dovecotScript(), {QStringLiteral("start"), run, QStringLiteral("bench")}) != 0) {
        state.SkipWithError("dovecot did not start");
        return;
    }
    QFile portFile(run + QStringLiteral("/port"));
    portFile.open(QIODevice::ReadOnly);
    const quint16 port = quint16(portFile.readAll().trimmed().toUInt());
    IMAPClient::Options options;
    options.caCertificates = QSslCertificate::fromPath(run + QStringLiteral("/ca.pem"));
    IMAPClient client(QStringLiteral("localhost"), port, true, options);
    runTask(client.connect());
    runTask(client.login(QStringLiteral("bench"), QStringLiteral("pw-bench")));
    runTask(seed(client, 10000));
    const qint64 count = runTask(client.select(QStringLiteral("INBOX")));
    runTask(client.newest(10000, count)); // warm-up

    QList<double> ours;
    QList<double> bare;
    for (auto _ : state) {
        for (int run = 0; run < 15; ++run) {
            QElapsedTimer timer;
            timer.start();
            benchmark::DoNotOptimize(runTask(client.newest(10000, count)));
            ours.append(timer.nsecsElapsed() / 1e6);
            bare.append(bareFetch(port, options.caCertificates, "bench pw-bench"));
        }
    }
    state.counters["ours_median_ms"] = median(ours);
    state.counters["bare_median_ms"] = median(bare);
    state.counters["ratio"] = median(ours) / median(bare);
    runTask(client.logout());
    QProcess::execute(dovecotScript(), {QStringLiteral("stop"), run});
}

} // namespace

BENCHMARK(newestAgainstDovecot)->Iterations(1)->Unit(benchmark::kMillisecond);
