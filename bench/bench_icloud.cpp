// The iCloud account against a real Dovecot started for the run: the list of the newest 50 of
// 10,000 messages, and opening 1 MB mails with two attachments (outline plus details).
#include "icloud/ICloudMail.h"
#include "tuta/BridgeCalls.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int inboxMessages = 10000;
constexpr int largeMails = 30; // more than the outline cache holds, so every opening misses it
const QString user = QStringLiteral("bench");

const QString dovecotScript = QStringLiteral(MAVREL_SOURCE_DIR "/tests/servers/dovecot.sh");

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

// Answers the sanitizer in process, so that the figure is the account's own work.
class EchoBridge : public BridgeCalls {
public:
    QCoro::Task<std::optional<QJsonValue>> call(QString, QString, QJsonArray) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QJsonValue>> shim(QString, QJsonArray args) override
    {
        co_return QJsonValue(QJsonObject{{QStringLiteral("html"), args.at(0)}});
    }
};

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
        QCoro::waitFor(client->connect());
        QCoro::waitFor(client->login(user, QStringLiteral("pw-") + user));
        QCoro::waitFor(client->select(QStringLiteral("INBOX"))); // makes the maildir
        const QDir fresh(mailRoot.filePath(user + QStringLiteral("/new")));
        for (int i = 0; i < inboxMessages; ++i) {
            QFile file(fresh.filePath(QStringLiteral("%1.bench").arg(i)));
            file.open(QIODevice::WriteOnly);
            file.write(smallMail(i));
        }
        for (int i = 0; i < largeMails; ++i)
            QCoro::waitFor(client->append(QStringLiteral("Archive"), largeMail(i), QStringLiteral("()")));
        QCoro::waitFor(client->logout());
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
    QCoro::waitFor(mail->mails(inbox, 50)); // warm-up: connection, LOGIN, index
    for (auto _ : state) {
        const auto list = QCoro::waitFor(mail->mails(inbox, 50));
        benchmark::DoNotOptimize(list);
        if (list.size() != 50)
            state.SkipWithError("short list");
    }
}
BENCHMARK(icloudNewestFifty)->Unit(benchmark::kMillisecond);

void icloudOpenLargeMail(benchmark::State &state)
{
    const auto mail = BenchServer::shared().account();
    EchoBridge bridge;
    const auto open = [&](quint32 uid) {
        const Id id = ICloudMail::mailId(user, QStringLiteral("Archive"), uid);
        return QCoro::waitFor(ICloudMail::details(QCoro::waitFor(mail->outline(id)), id, bridge));
    };
    open(1); // warm-up
    quint32 uid = 1;
    for (auto _ : state) {
        uid = uid % largeMails + 1;
        const MailDetails details = open(uid);
        if (details.attachments.size() != 2)
            state.SkipWithError("attachments missing");
    }
}
BENCHMARK(icloudOpenLargeMail)->Unit(benchmark::kMillisecond);

} // namespace
