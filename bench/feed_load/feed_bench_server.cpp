// Runs the real feed server over 500 newsletters in memory for the load benchmark
// (bench/feed_load.sh). Publishes the endpoint in the file named by the one argument and prints
// "<port> <token> <pid>" once listening. Commands on stdin, one a line: "rss" prints the
// resident memory in kB, "quit" (or the end of stdin) stops.
#include "MemoryFeedProvider.h"
#include "feed/FeedServer.h"
#include "support/Json.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int itemCount = 500;

QByteArray residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return "?";
    // Files in /proc report no size, so read to the end instead of asking atEnd().
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).simplified().split(' ').value(0);
    }
    return "?";
}

void answer(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: feed_bench_server <endpoint file>\n");
        return 2;
    }
    const QString endpointFile = QString::fromLocal8Bit(argv[1]);
    FeedServer server(std::make_shared<MemoryFeedProvider>(itemCount), endpointFile);
    server.start();

    QFile file(endpointFile);
    const auto info = file.open(QIODevice::ReadOnly) ? FeedEndpoint::Info::fromJson(Json::parse(file.readAll()).value_or(QJsonValue()))
                                                     : std::nullopt;
    if (!info) {
        std::fprintf(stderr, "feed_bench_server: no endpoint was published\n");
        return 1;
    }
    answer(QByteArray::number(info->port) + ' ' + info->token.toLatin1() + ' ' + QByteArray::number(QCoreApplication::applicationPid()));

    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, count);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (command == "rss")
                answer(residentKilobytes());
            else if (command == "quit")
                QCoreApplication::quit();
        }
    });
    return QCoreApplication::exec();
}
