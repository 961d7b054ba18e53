#include "Keychain.h"
#include "Session.h"
#include "SessionEnvironment.h"
#include "support/Logging.h"
#include "tuta/TutaBridge.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <chrono>

// A launch that fills the window from the cache: from the start of the session's construction to
// the restored list in `mails`, with a cache of 40 lists of 50 mails and a saved Tuta session.
// The session reads its keys from a Secret Service and starts a web view, so run it, as root:
//   QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu QTWEBENGINE_DISABLE_SANDBOX=1
//   tests/session/with-keyring.sh build/bench/mavrel_bench --benchmark_filter=launch
// Making the web engine's profile and page is timed apart (the "web engine" counter, ms) and
// left out of the launch time: it is the engine's own start, not the session's.

namespace {

using Clock = std::chrono::steady_clock;

constexpr int listCount = 40;

QString webFolder()
{
    return QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../resources/web"));
}

MailSummary benchMail(int list, int n)
{
    MailSummary mail;
    mail.id = Id{QStringLiteral("mail-list-%1").arg(list), QStringLiteral("mail-%1-%2").arg(list).arg(n)};
    mail.subject = QStringLiteral("Overleg over het kwartaalplan, ronde %1").arg(n);
    mail.senderName = QStringLiteral("Sanne de Vries");
    mail.senderAddress = QStringLiteral("sanne@voorbeeld.nl");
    mail.received = Date(800000000.0 - list * 100000 - n * 600);
    mail.unread = n % 3 == 0;
    mail.preview = QStringLiteral("Hoi allemaal, hierbij de stukken voor het overleg van donderdag. Laat even weten of het zo goed is.");
    return mail;
}

MailCache benchCache()
{
    MailCache cache;
    for (int list = 0; list < listCount; ++list) {
        const Folder folder{Id{QStringLiteral("sets"), QStringLiteral("folder-%1").arg(list)}, QStringLiteral("Map %1").arg(list),
            list == 0 ? Folder::Kind::inbox : Folder::Kind::custom, QStringLiteral("entries-%1").arg(list), std::nullopt};
        cache.folders.append(folder);
        QList<MailSummary> mails;
        for (int n = 0; n < MailCache::mailsPerFolder; ++n)
            mails.append(benchMail(list, n));
        cache.store(mails, folder);
        cache.unread.insert(folder.id.at(1), 7);
    }
    cache.selectedFolder = cache.folders.first();
    cache.selectedMail = benchMail(0, 1).id;
    return cache;
}

struct LaunchFolders {
    QTemporaryDir dir;
    SessionEnvironment environment;

    LaunchFolders()
    {
        const QString service = QStringLiteral("nl.quorvale.mavrel.bench.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        environment.dataFolder = dir.filePath(QStringLiteral("data/Mavrel"));
        environment.tempFolder = dir.filePath(QStringLiteral("tmp"));
        QDir().mkpath(environment.tempFolder);
        QDir().mkpath(environment.dataFolder);
        environment.webFolder = webFolder();
        environment.profilePath = dir.filePath(QStringLiteral("profile"));
        environment.keychainService = service;
        environment.olderKeychainService = service + QStringLiteral(".older");
        environment.settingsFile = dir.filePath(QStringLiteral("settings.ini"));
        environment.feedEndpointFile = std::nullopt;
    }

    ~LaunchFolders()
    {
        const Keychain keychain(environment.keychainService, environment.olderKeychainService);
        keychain.deleteSession();
    }
};

// When the session logged that it has restored the cache, the list in `mails` among it.
Clock::time_point restoredAt;
QtMessageHandler previousHandler = nullptr;

void noteRestore(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.startsWith(QLatin1String("cache: ")) && QLatin1String(context.category) == QLatin1String(logSession().categoryName()))
        restoredAt = Clock::now();
    else if (type != QtInfoMsg && type != QtDebugMsg && previousHandler)
        previousHandler(type, context, text);
}

void settle()
{
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void launchFromCache(benchmark::State &state)
{
    LaunchFolders folders;
    const Keychain keychain(folders.environment.keychainService, folders.environment.olderKeychainService);
    const Keychain::CacheKey key = keychain.cacheKey();
    if (!key.stored || !keychain.saveSession(QJsonObject{{QStringLiteral("accessToken"), QStringLiteral("bench")}})) {
        state.SkipWithError("no Secret Service: run it through tests/session/with-keyring.sh");
        return;
    }
    benchCache().save(folders.environment.cacheFile(), key.bytes);

    previousHandler = qInstallMessageHandler(noteRestore);
    double webEngine = 0;
    for (auto _ : state) {
        // The engine's part alone, over the same profile folder.
        const auto engineStart = Clock::now();
        auto probe = std::make_unique<TutaBridge>(folders.environment.webFolder, folders.environment.profilePath);
        const auto engineEnd = Clock::now();
        probe.reset();
        settle();

        const auto start = Clock::now();
        restoredAt = {};
        auto session = std::make_unique<Session>(folders.environment);
        const auto restored = restoredAt;
        if (restored == Clock::time_point() || session->mails().size() != MailCache::mailsPerFolder) {
            state.SkipWithError("the cached list was not restored");
            break;
        }
        const std::chrono::duration<double> engine = engineEnd - engineStart;
        const std::chrono::duration<double> launch = restored - start;
        webEngine += engine.count();
        state.SetIterationTime(std::max(0.0, launch.count() - engine.count()));
        session.reset();
        settle();
    }
    qInstallMessageHandler(previousHandler);
    state.counters["web engine ms"] = benchmark::Counter(webEngine * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(launchFromCache)->Name("launch/fromCache")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
