// The iCloud account against a real Dovecot started for the run: the list of the newest 50 of
// 10,000 messages, and opening 1 MB mails with two attachments (outline plus details, cleaned by
// the stand-in web client in a real hidden web view), also through the session's icloudDetails.
// As root, on one line:
//   QT_QPA_PLATFORM=offscreen QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu QTWEBENGINE_DISABLE_SANDBOX=1
//   build/bench/mavrel_bench --benchmark_filter=icloud
#include "BenchEnvironment.h"
#include "Session.h"
#include "async/Sleep.h"
#include "icloud/ICloudMail.h"
#include "support/RunTask.h"
#include "tuta/TutaBridge.h"

#include <QCoroTask>
#include <QDir>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int inboxMessages = 10000;
constexpr int largeMails = 30; // more than the outline cache holds, so every opening misses it
const QString user = QStringLiteral("bench");

const QString dovecotScript = QStringLiteral(MAVREL_SOURCE_DIR "/tests/servers/dovecot.sh");
const QString webFolder = QStringLiteral(MAVREL_SOURCE_DIR "/resources/web");

QByteArray smallMail(int i)
{
    return QStringLiteral("From: Anna <anna@example.org>\r\nTo: bench@example.org\r\nSubject: Bericht %1\r\nMessage-ID: <b%1@example.org>\r\n"
                          "Date: Mon, 21 Dec 2026 08:00:00 +0100\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nDe tekst van bericht %1.\r\n")
        .arg(i)
        .toUtf8();
}

// About 1 MB: an HTML body and two base64 attachments.
QByteArray largeMail(int i)
{
    const QByteArray attachment = QByteArray(400 * 1024, char('a' + i % 26)).toBase64(QByteArray::Base64Encoding);
    QByteArray wrapped;
    for (qsizetype at = 0; at < attachment.size(); at += 76)
        wrapped += attachment.mid(at, 76) + "\r\n";
    QByteArray mail = "From: Anna <anna@example.org>\r\nTo: bench@example.org\r\nSubject: Groot " + QByteArray::number(i)
        + "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"grens\"\r\n\r\n"
          "--grens\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>"
        + QByteArray(20 * 1024, 'x') + "</p>\r\n";
    for (const char *name : {"een.bin", "twee.bin"})
        mail += "--grens\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"" + QByteArray(name)
            + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + wrapped;
    return mail + "--grens--\r\n";
}

// The web client with its own profile in a temporary folder; ready() once its page has started.
class WebClient {
public:
    WebClient() : m_bridge(std::make_unique<TutaBridge>(webFolder, m_profile.filePath(QStringLiteral("profile"))))
    {
        m_bridge->onEvent = [this](const TutaBridge::Event &event) { m_ready = m_ready || event.kind == TutaBridge::Event::Kind::ready; };
        m_bridge->start();
        const QDeadlineTimer deadline(std::chrono::seconds(60));
        while (!m_ready && !deadline.hasExpired())
            pause();
        m_bridge->onEvent = nullptr;
    }

    ~WebClient()
    {
        m_bridge.reset();
        // The closed profile is still written for a moment: its removal waits for that.
        m_profile.setAutoRemove(false);
        for (int attempt = 0; attempt < 100 && !QDir(m_profile.path()).removeRecursively(); ++attempt)
            pause();
    }

    bool ready() const { return m_ready; }
    TutaBridge &bridge() { return *m_bridge; }

private:
    static void pause() { runTask(Async::sleepFor(std::chrono::milliseconds(20))); }

    QTemporaryDir m_profile;
    std::unique_ptr<TutaBridge> m_bridge;
    bool m_ready = false;
};

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.at(samples.size() / 2);
}

// One Dovecot for all benchmarks: the inbox written straight into its maildir, the large mails
// appended into the archive.
struct BenchServer {
    QTemporaryDir temporary;
    ICloudServer server;

    BenchServer()
    {
        const QString dir = temporary.filePath(QStringLiteral("dovecot"));
        QProcess::execute(dovecotScript, {QStringLiteral("start"), dir, user});
        QFile port(QDir(dir).filePath(QStringLiteral("port")));
        port.open(QIODevice::ReadOnly);
        QFile serverFolder(QDir(dir).filePath(QStringLiteral("server"))); // where the maildirs are
        serverFolder.open(QIODevice::ReadOnly);
        const QDir mailRoot(QString::fromUtf8(serverFolder.readAll().trimmed()) + QStringLiteral("/mail"));
        server.imapHost = QStringLiteral("localhost");
        server.imapPort = port.readAll().trimmed().toUShort();
        server.caCertificates = QSslCertificate::fromPath(QDir(dir).filePath(QStringLiteral("ca.pem")));

        const auto client = server.imapClient();
        runTask(client->connect());
        runTask(client->login(user, QStringLiteral("pw-") + user));
        runTask(client->select(QStringLiteral("INBOX"))); // makes the maildir
        const QDir fresh(mailRoot.filePath(user + QStringLiteral("/new")));
        for (int i = 0; i < inboxMessages; ++i) {
            QFile file(fresh.filePath(QStringLiteral("%1.bench").arg(i)));
            file.open(QIODevice::WriteOnly);
            file.write(smallMail(i));
        }
        for (int i = 0; i < largeMails; ++i)
            runTask(client->append(QStringLiteral("Archive"), largeMail(i), QStringLiteral("()")));
        runTask(client->logout());
        m_dir = dir;
    }
    ~BenchServer() { QProcess::execute(dovecotScript, {QStringLiteral("stop"), m_dir}); }

    static BenchServer &shared()
    {
        static BenchServer instance;
        return instance;
    }

    std::shared_ptr<ICloudMail> account() const { return std::make_shared<ICloudMail>(user, QStringLiteral("pw-") + user, server); }

    static Folder folder(const QString &name, Folder::Kind kind)
    {
        return Folder{ICloudMail::folderId(user, name), name, kind, ICloudMail::idPrefix() + user + u'/' + name, std::nullopt};
    }

private:
    QString m_dir;
};

void icloudNewestFifty(benchmark::State &state)
{
    const auto mail = BenchServer::shared().account();
    const Folder inbox = BenchServer::folder(QStringLiteral("INBOX"), Folder::Kind::inbox);
    runTask(mail->mails(inbox, 50)); // warm-up: connection, LOGIN, index
    for (auto _ : state) {
        const auto list = runTask(mail->mails(inbox, 50));
        benchmark::DoNotOptimize(list);
        if (list.size() != 50)
            state.SkipWithError("short list");
    }
}
BENCHMARK(icloudNewestFifty)->Unit(benchmark::kMillisecond);

// Each opening takes the next of the large mails, which the account's caches no longer hold
// (the page keeps none). The counters split the time between the IMAP outline and the details, most
// of which is the web client's sanitizer.
void icloudOpenLargeMail(benchmark::State &state)
{
    WebClient web;
    if (!web.ready()) {
        state.SkipWithError("the web client did not start");
        return;
    }
    const auto mail = BenchServer::shared().account();
    std::vector<double> outlines, details, totals;
    quint32 uid = 0;
    const auto open = [&] {
        uid = uid % largeMails + 1;
        const Id id = ICloudMail::mailId(user, QStringLiteral("Archive"), uid);
        QElapsedTimer timer;
        timer.start();
        const MIMEMessage outline = runTask(mail->outline(id));
        const double outlineTime = milliseconds(timer);
        const MailDetails shown = runTask(ICloudMail::details(outline, id, web.bridge()));
        const double total = milliseconds(timer);
        outlines.push_back(outlineTime);
        details.push_back(total - outlineTime);
        totals.push_back(total);
        return shown;
    };
    open(); // warm-up: connection, LOGIN, the page's first sanitizer run
    outlines.clear();
    details.clear();
    totals.clear();
    for (auto _ : state) {
        const MailDetails shown = open();
        state.SetIterationTime(totals.back() / 1000);
        if (shown.attachments.size() != 2 || !shown.htmlWithoutTrackers) {
            state.SkipWithError("the mail was not cleaned or lost its attachments");
            return;
        }
    }
    state.counters["median_ms"] = median(totals);
    state.counters["worst_ms"] = *std::max_element(totals.begin(), totals.end());
    state.counters["outline_median_ms"] = median(outlines);
    state.counters["details_median_ms"] = median(details);
}
BENCHMARK(icloudOpenLargeMail)->Iterations(2 * largeMails)->UseManualTime()->Unit(benchmark::kMillisecond);

// The session's icloudDetails beside the account's own outline and details, with the web client
// ready: what the session adds is the account lookup, the worker check and the measure. Each
// opening takes the next large mail, on two accounts of their own so that neither finds it
// cached, in turns that alternate which goes first.
void icloudSessionDetails(benchmark::State &state)
{
    QTemporaryDir dir;
    SessionEnvironment environment = benchEnvironment(dir);
    environment.icloudServer = BenchServer::shared().server;
    Session session(environment);
    const QDeadlineTimer deadline(std::chrono::seconds(60));
    while (!session.workerReady() && !deadline.hasExpired())
        runTask(Async::sleepFor(std::chrono::milliseconds(20)));
    if (!session.workerReady()) {
        state.SkipWithError("the web client did not start");
        return;
    }
    const auto own = BenchServer::shared().account();
    session.setICloudAccounts({BenchServer::shared().account()});
    std::vector<double> owns, sessions;
    quint32 uid = 0;
    bool sessionFirst = false;
    const auto open = [&] {
        uid = uid % largeMails + 1;
        MailSummary mail;
        mail.id = ICloudMail::mailId(user, QStringLiteral("Archive"), uid);
        const auto viaAccount = [&] {
            QElapsedTimer timer;
            timer.start();
            const MailDetails shown = runTask(ICloudMail::details(runTask(own->outline(mail.id)), mail.id, *session.bridge));
            owns.push_back(milliseconds(timer));
            return shown;
        };
        const auto viaSession = [&] {
            QElapsedTimer timer;
            timer.start();
            const MailDetails shown = runTask(session.icloudDetails(mail, false));
            sessions.push_back(milliseconds(timer));
            return shown;
        };
        sessionFirst = !sessionFirst;
        if (sessionFirst) {
            const MailDetails shown = viaSession();
            viaAccount();
            return shown;
        }
        viaAccount();
        return viaSession();
    };
    open(); // warm-up: connections, LOGIN, the page's first sanitizer runs
    owns.clear();
    sessions.clear();
    for (auto _ : state) {
        const MailDetails shown = open();
        state.SetIterationTime(sessions.back() / 1000);
        if (shown.attachments.size() != 2 || !shown.htmlWithoutTrackers) {
            state.SkipWithError("the mail was not cleaned or lost its attachments");
            return;
        }
    }
    state.counters["session_median_ms"] = median(sessions);
    state.counters["account_median_ms"] = median(owns);
    state.counters["added_median_ms"] = median(sessions) - median(owns);
}
BENCHMARK(icloudSessionDetails)->Iterations(2 * largeMails)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
