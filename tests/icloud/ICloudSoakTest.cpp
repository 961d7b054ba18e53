// The watcher and the account through a hundred dropped connections: cut by the real server
// (doveadm kick) and by a scripted one that hangs up inside a literal and inside IDLE. Every drop
// is followed by a reconnect, changes seen while idling are reported, every admitted operation
// ends once with at most two attempts, the gate is free afterwards, and nothing piles up.
#include "DovecotAccount.h"
#include "async/Spawn.h"
#include "support/ManualClock.h"
#include "support/ScriptedIMAPPeer.h"
#include "support/TestCertificates.h"

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>

using namespace std::chrono_literals;

namespace {

constexpr int drops = 100;
constexpr Clock::Duration reconnectPause = 10ms;

// What the process holds: open descriptors and resident memory.
struct Usage {
    qsizetype descriptors = 0;
    qint64 residentKiB = 0;

    static Usage now()
    {
        Usage usage;
        usage.descriptors = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            static const QRegularExpression rss(QStringLiteral("VmRSS:\\s*(\\d+) kB"));
            usage.residentKiB = rss.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong();
        }
        return usage;
    }
};

void expectNoGrowth(const Usage &before, const Usage &after)
{
    EXPECT_LE(after.descriptors, before.descriptors + 2) << "open descriptors grew";
#ifndef __SANITIZE_ADDRESS__
    // AddressSanitizer keeps freed memory in quarantine, so its builds grow by design; there
    // it checks the frees themselves.
    EXPECT_LT(after.residentKiB - before.residentKiB, 4 * 1024) << "resident memory grew by " << after.residentKiB - before.residentKiB << " KiB";
#endif
}

// How each admitted operation ended towards its caller, by a name of the test's choosing.
struct Ends {
    QHash<QString, int> count;
    QHash<QString, QString> failures;

    bool allEnded(const QStringList &names) const
    {
        return std::all_of(names.begin(), names.end(), [&](const QString &name) { return count.value(name) > 0; });
    }
};

QCoro::Task<> recordEnd(QCoro::Task<> operation, QString name, std::shared_ptr<Ends> ends)
{
    try {
        co_await operation;
    } catch (const DescribedError &error) {
        ends->failures.insert(name, error.description());
    }
    ++ends->count[name];
}

QCoro::Task<> findMessage(std::shared_ptr<ICloudMail> mail, QString messageId, Folder inbox)
{
    const MailLink::ICloudTarget target{mail->user(), inbox.name, 0, messageId};
    const QList<Folder> folders{inbox};
    co_await mail->find(target, folders);
}

QCoro::Task<> readMessage(std::shared_ptr<ICloudMail> mail, Id id)
{
    co_await mail->message(id);
}

QCoro::Task<> listFolders(std::shared_ptr<ICloudMail> mail)
{
    co_await mail->folders();
}

void start(QCoro::Task<> operation, const QString &name, const std::shared_ptr<Ends> &ends)
{
    // The task is built here and handed over whole; the spawned start only resumes it.
    auto shared = std::make_shared<QCoro::Task<>>(recordEnd(std::move(operation), name, ends));
    Async::spawn([shared]() -> QCoro::Task<> { return std::move(*shared); });
}

bool gateIsFree(const std::shared_ptr<ICloudMail> &mail)
{
    const auto ends = std::make_shared<Ends>();
    start(listFolders(mail), QStringLiteral("folders"), ends);
    return waitUntil([&] { return ends->count.value(QStringLiteral("folders")) == 1; }, 10s)
        && !ends->failures.contains(QStringLiteral("folders"));
}

class ICloudSoak : public DovecotAccount {
protected:
    // What the server received in each of the user's sessions after its login.
    QStringList sessions() const
    {
        QStringList inputs;
        const QDir rawlog(serverFile(QStringLiteral("rawlog/") + user()));
        for (const QString &name : rawlog.entryList({QStringLiteral("*.in")}, QDir::Files, QDir::Name)) {
            QFile file(rawlog.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                inputs.append(QString::fromUtf8(file.readAll()));
        }
        return inputs;
    }

    qsizetype idlingSessions() const
    {
        static const QRegularExpression idle(QStringLiteral(" IDLE\r\n"));
        const QStringList all = sessions();
        return std::count_if(all.begin(), all.end(), [](const QString &input) { return input.contains(idle); });
    }

    // How often the text reached the server, over all sessions.
    qsizetype received(const QString &text) const
    {
        qsizetype count = 0;
        for (const QString &input : sessions())
            count += input.count(text);
        return count;
    }

    bool doveadm(const QStringList &arguments, const QByteArray &input = {}) const
    {
        QProcess process;
        process.start(QStringLiteral("doveadm"), QStringList{QStringLiteral("-c"), serverFile(QStringLiteral("dovecot.conf"))} + arguments);
        process.write(input);
        process.closeWriteChannel();
        return process.waitForFinished() && process.exitCode() == 0;
    }

    // New mail in the inbox, delivered by the server's own tool: it needs no IMAP session.
    void deliver(const QString &messageId) const
    {
        ASSERT_TRUE(doveadm({QStringLiteral("save"), QStringLiteral("-u"), user(), QStringLiteral("-m"), QStringLiteral("INBOX")},
            plainMail(QStringLiteral("Nieuw"), messageId)));
    }

    void kick() const { ASSERT_TRUE(doveadm({QStringLiteral("kick"), user()})); }
};

} // namespace

TEST_F(ICloudSoak, WatcherAndAccountSurviveAHundredKicks)
{
    ManualClock clock; // the watcher's pauses: the test decides when it reconnects
    ICloudMail::Timings timings;
    timings.watcher.clock = &clock;
    timings.watcher.firstPause = reconnectPause;
    timings.watcher.longestPause = reconnectPause;
    const auto mail = std::make_shared<ICloudMail>(user(), password(), server(), timings);
    const auto watcher = mail->makeWatcher();
    int changes = 0;
    const qsizetype baseline = idlingSessions(); // sessions of earlier runs
    const QString run = QString::number(QDateTime::currentMSecsSinceEpoch());
    watcher->start([&] { ++changes; });
    const auto ends = std::make_shared<Ends>();
    QStringList operations;
    std::optional<Usage> settled;

    for (int round = 0; round < drops && !HasFailure(); ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        ASSERT_TRUE(waitUntil([&] { return idlingSessions() == baseline + round + 1; }))
            << "no reconnect: " << idlingSessions() - baseline << " idling sessions, " << clock.pendingAlarms() << " pauses\n"
            << log().right(12000).toStdString();
        // A change while disconnected, delivered in the last round's pause, must not show up.
        if (round % 10 == 1)
            drainEvents();
        EXPECT_EQ(changes, round) << "a change from before the reconnect was reported";

        deliver(QStringLiteral("<live-%1-%2@mavrel.test>").arg(run).arg(round));
        ASSERT_TRUE(waitUntil([&] { return changes == round + 1; }, 5s)) << "the change was not reported";

        // One operation runs into the kick, one meets the dead connection after it.
        const QString before = QStringLiteral("<before-%1-%2@mavrel.test>").arg(run).arg(round);
        const QString after = QStringLiteral("<after-%1-%2@mavrel.test>").arg(run).arg(round);
        operations << before << after;
        start(findMessage(mail, before, inbox()), before, ends);
        kick();
        ASSERT_TRUE(waitUntil([&] { return clock.pendingAlarms() == 1; })) << "the watcher did not notice the drop";
        if (round % 10 == 0)
            deliver(QStringLiteral("<unseen-%1-%2@mavrel.test>").arg(run).arg(round));
        start(findMessage(mail, after, inbox()), after, ends);
        clock.advance(reconnectPause);
        if (round == 9)
            settled = Usage::now();
    }
    ASSERT_TRUE(waitUntil([&] { return ends->allEnded(operations); }, 20s));
    for (const QString &operation : operations) {
        EXPECT_EQ(ends->count.value(operation), 1) << operation.toStdString();
        EXPECT_LE(received(operation), 2) << operation.toStdString() << " was tried more than twice";
        // The server is back at once after a kick, so the second attempt always gets through.
        EXPECT_FALSE(ends->failures.contains(operation)) << operation.toStdString() << ": " << ends->failures[operation].toStdString();
    }
    EXPECT_TRUE(gateIsFree(mail));
    watcher->stop();
    ASSERT_TRUE(settled);
    expectNoGrowth(*settled, Usage::now());
}

// The scripted server hangs up inside IDLE after reporting one change on every connection of
// the watcher, and inside the literal of a FETCH as each operation's script says. An operation
// that failed twice leaves its broken connection kept, so the next one spends its first attempt
// there without reaching the server.
TEST(ICloudSoakScripted, DropsInsideIdleAndInsideALiteral)
{
    ScriptedIMAPPeer peer;
    peer.useTLS(TestCertificates::shared().server().serverConfiguration());
    // Operation n reads UID 1000 + n; by n % 3 the server drops its FETCH always, the first
    // time only, or never.
    QHash<quint32, int> fetches;
    QHash<int, QByteArray> idleTags;
    peer.reply([&](const ScriptedIMAPPeer::Command &command) -> QByteArray {
        if (command.name == "SELECT")
            return "* 3 EXISTS\r\n" + command.tag + " OK [READ-WRITE] done\r\n";
        if (command.name == "IDLE") {
            const bool first = !idleTags.contains(command.connection);
            idleTags.insert(command.connection, command.tag);
            if (first)
                return "+ idling\r\n* 4 EXISTS\r\n";
            peer.write("+ idling\r\n* 5 EXI");
            return ScriptedIMAPPeer::hangUp();
        }
        if (command.name == "DONE")
            return idleTags.value(command.connection) + " OK idle done\r\n";
        if (command.name == "UID" && command.line.contains(" FETCH ")) {
            const quint32 uid = command.line.split(' ').value(3).toUInt();
            const int attempt = ++fetches[uid];
            const int script = int(uid - 1000) % 3;
            const QByteArray message = "Subject: x\r\n\r\nbody";
            if (script == 0 || (script == 1 && attempt == 1)) {
                peer.write("* 1 FETCH (UID " + QByteArray::number(uid) + " BODY[] {" + QByteArray::number(message.size()) + "}\r\nSubj");
                return ScriptedIMAPPeer::hangUp();
            }
            return "* 1 FETCH (UID " + QByteArray::number(uid) + " BODY[] {" + QByteArray::number(message.size()) + "}\r\n" + message + ")\r\n"
                + command.tag + " OK done\r\n";
        }
        return command.tag + " OK done\r\n";
    });

    ICloudServer server;
    server.imapHost = QStringLiteral("127.0.0.1");
    server.imapPort = peer.port();
    server.caCertificates = {TestCertificates::shared().ca()};
    ManualClock clock;
    ICloudMail::Timings timings;
    timings.watcher.clock = &clock;
    timings.watcher.firstPause = reconnectPause;
    timings.watcher.longestPause = reconnectPause;
    const auto mail = std::make_shared<ICloudMail>(QStringLiteral("ann"), QStringLiteral("pw"), server, timings);
    const auto watcher = mail->makeWatcher();
    int changes = 0;
    watcher->start([&] { ++changes; });
    const auto ends = std::make_shared<Ends>();
    QStringList operations;
    std::optional<Usage> settled;

    const auto idleConnections = [&] { return int(idleTags.size()); };
    for (int round = 0; round < drops && !HasFailure(); ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // Inside IDLE: one change reported, then the hang-up and a pause before the reconnect.
        ASSERT_TRUE(waitUntil([&] { return idleConnections() == round + 1 && clock.pendingAlarms() == 1; }))
            << idleConnections() << " watcher connections, " << clock.pendingAlarms() << " pauses";
        EXPECT_EQ(changes, round + 1);
        clock.advance(reconnectPause);

        // Inside a literal.
        const QString name = QString::number(round);
        operations << name;
        start(readMessage(mail, ICloudMail::mailId(mail->user(), QStringLiteral("INBOX"), 1000 + round)), name, ends);
        ASSERT_TRUE(waitUntil([&] { return ends->count.value(name) == 1; }));
        if (round == 9)
            settled = Usage::now();
    }
    bool keptConnectionBroken = false;
    for (int round = 0; round < operations.size(); ++round) {
        const QString &name = operations[round];
        const int script = round % 3;
        const int reachingAttempts = keptConnectionBroken ? 1 : 2;
        const int expectedFetches = script == 2 ? 1 : reachingAttempts;
        const bool fails = script == 0 || (script == 1 && reachingAttempts == 1);
        EXPECT_EQ(ends->count.value(name), 1) << name.toStdString();
        EXPECT_EQ(fetches.value(1000 + round), expectedFetches) << name.toStdString();
        EXPECT_EQ(ends->failures.value(name), fails ? u"server sloot de verbinding"_qs : QString()) << name.toStdString();
        keptConnectionBroken = fails;
    }
    EXPECT_TRUE(gateIsFree(mail));
    watcher->stop();
    ASSERT_TRUE(settled);
    expectNoGrowth(*settled, Usage::now());
}
