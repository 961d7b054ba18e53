// One refresh of an iCloud account by the session (the unread counters of its folders plus the
// newest 10 inbox mails) against a real Dovecot started for the run, with 20 folders and 10,000
// inbox mails. The session needs a Secret Service; as root, on one line:
//   QT_QPA_PLATFORM=offscreen QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu QTWEBENGINE_DISABLE_SANDBOX=1
//   tests/session/with-keyring.sh build/bench/mavrel_bench --benchmark_filter=icloudRefresh
// Target: under 150 ms.
#include "BenchEnvironment.h"
#include "Session.h"
#include "support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int inboxMessages = 10000;
constexpr int ownFolders = 14; // beside the inbox and the five special folders: 20 in all
const QString user = QStringLiteral("refreshbench");
const QString dovecotScript = QStringLiteral(MAVREL_SOURCE_DIR "/tests/servers/dovecot.sh");

QByteArray inboxMail(int i)
{
    return QStringLiteral("From: Anna <anna@example.org>\r\nTo: refreshbench@example.org\r\nSubject: Bericht %1\r\nMessage-ID: <r%1@example.org>\r\n"
                          "Date: Mon, 21 Dec 2026 08:00:00 +0100\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nDe tekst van bericht %1.\r\n")
        .arg(i)
        .toUtf8();
}

// The server's folder; the server stops when the program ends, after the application has gone.
struct ServerFolder {
    QTemporaryDir temporary;
    std::string dovecotDir = temporary.filePath(QStringLiteral("dovecot")).toStdString();

    ~ServerFolder()
    {
        const std::string stop = "'" + dovecotScript.toStdString() + "' stop '" + dovecotDir + "'";
        if (std::system(stop.c_str()) != 0)
            std::fprintf(stderr, "dovecot did not stop\n");
    }
};

// The server, its mailboxes filled, and a session holding the account with its folders known.
// Never destroyed: the session must not outlive the application.
struct RefreshFixture {
    QTemporaryDir temporary;
    QString dovecotDir = QString::fromStdString(serverFolder().dovecotDir);
    std::unique_ptr<Session> session;
    std::shared_ptr<ICloudMail> account;

    static ServerFolder &serverFolder()
    {
        static ServerFolder folder;
        return folder;
    }

    RefreshFixture()
    {
        QProcess::execute(dovecotScript, {QStringLiteral("start"), dovecotDir, user});
        ICloudServer server;
        server.imapHost = QStringLiteral("localhost");
        server.imapPort = read(QStringLiteral("port")).toUShort();
        server.caCertificates = QSslCertificate::fromPath(QDir(dovecotDir).filePath(QStringLiteral("ca.pem")));

        const auto client = server.imapClient();
        runTask(client->connect());
        runTask(client->login(user, QStringLiteral("pw-") + user));
        runTask(client->select(QStringLiteral("INBOX"))); // makes the maildir
        for (int n = 0; n < ownFolders; ++n)
            runTask(client->create(QStringLiteral("Map %1").arg(n)));
        runTask(client->logout());
        // Written straight into the maildir: appending 10,000 mails one by one takes minutes.
        const QDir fresh(read(QStringLiteral("server")) + QStringLiteral("/mail/") + user + QStringLiteral("/new"));
        for (int i = 0; i < inboxMessages; ++i) {
            QFile file(fresh.filePath(QStringLiteral("%1.bench").arg(i)));
            file.open(QIODevice::WriteOnly);
            file.write(inboxMail(i));
        }

        SessionEnvironment environment = benchEnvironment(temporary);
        environment.icloudServer = server;
        session = std::make_unique<Session>(environment);
        account = std::make_shared<ICloudMail>(user, QStringLiteral("pw-") + user, server);
        session->setICloudAccounts({account});
        session->setICloudFolders({{user, Folder::sorted(runTask(account->folders()))}});
    }

    QString read(const QString &name) const
    {
        QFile file(QDir(dovecotDir).filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    }
};

void icloudRefresh(benchmark::State &state)
{
    static RefreshFixture &fixture = *new RefreshFixture;
    if (fixture.session->icloudFolders().value(user).size() != 20) {
        state.SkipWithError("the account does not have 20 folders");
        return;
    }
    runTask(fixture.session->refreshICloud(fixture.account, false)); // warm-up: connection, LOGIN, index
    for (auto _ : state) {
        runTask(fixture.session->refreshICloud(fixture.account, false));
        if (!fixture.session->icloudErrors().isEmpty())
            state.SkipWithError("the refresh failed");
    }
}
BENCHMARK(icloudRefresh)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
