#include "BenchEnvironment.h"
#include "Keychain.h"
#include "Session.h"
#include "model/MailCache.h"
#include "ui/MainWindow.h"
#include "ui/MavrelApp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

// The main window shown from the cache: a session over a sealed cache of 40 lists of 50 mails
// (the inbox selected) and a saved Tuta session, from the session's construction to the main
// window's first painted frame. It needs a Secret Service and the web engine's settings; as
// root, on one line:
//   QT_QPA_PLATFORM=offscreen QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu QTWEBENGINE_DISABLE_SANDBOX=1
//   tests/session/with-keyring.sh build/bench/mavrel_bench --benchmark_filter=window
// The first iteration also starts Chromium; its time is reported apart as "cold ms".

namespace {

constexpr int lists = 40;
constexpr int mailsPerList = 50;

Folder folder(int n)
{
    Folder f;
    f.id = {QStringLiteral("sets"), QStringLiteral("folder-%1").arg(n)};
    f.name = n == 0 ? QStringLiteral("Inbox") : QStringLiteral("Map %1").arg(n);
    f.kind = n == 0 ? Folder::Kind::inbox : Folder::Kind::custom;
    f.entries = QStringLiteral("entries-%1").arg(n);
    return f;
}

MailCache filledCache()
{
    MailCache cache;
    for (int n = 0; n < lists; ++n) {
        const Folder f = folder(n);
        cache.folders.append(f);
        QList<MailSummary> mails;
        for (int m = 0; m < mailsPerList; ++m) {
            MailSummary mail;
            mail.id = {QStringLiteral("list-%1").arg(n), QStringLiteral("mail-%1").arg(m)};
            mail.subject = QStringLiteral("Onderwerp %1 van map %2").arg(m).arg(n);
            mail.senderName = QStringLiteral("Afzender %1").arg(m);
            mail.senderAddress = QStringLiteral("afzender%1@voorbeeld.nl").arg(m);
            mail.received = Date::now().addingSeconds(-60.0 * m);
            mail.unread = m % 3 == 0;
            mail.preview = QStringLiteral("Een korte voorvertoning van het bericht.");
            mails.append(mail);
        }
        cache.store(mails, f);
        cache.unread.insert(f.id.value(1), 17);
    }
    cache.selectedFolder = folder(0);
    return cache;
}

// Waits until `widget`'s window has painted a frame.
class FirstFrame : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
    bool painted = false;
};

void window_shown_from_cache(benchmark::State &state)
{
    QTemporaryDir dir;
    const SessionEnvironment environment = benchEnvironment(dir);
    const Keychain keychain(environment.keychainService, environment.olderKeychainService);
    const QByteArray key = keychain.cacheKey().bytes;
    QDir().mkpath(environment.dataFolder);
    filledCache().save(environment.cacheFile(), key);

    std::vector<double> times;
    for (auto _ : state) {
        // A saved session: the window shows the mail view from its first frame.
        keychain.saveSession(QJsonObject{{QStringLiteral("accessToken"), QStringLiteral("bench")}});
        QElapsedTimer timer;
        timer.start();
        auto session = std::make_unique<Session>(environment);
        auto app = std::make_unique<MavrelApp>(*session, MavrelApp::QuitLimits());
        FirstFrame frame;
        app->mainWindow()->installEventFilter(&frame);
        app->show();
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (frame.painted)
                loop.quit();
        });
        poll.start(0);
        loop.exec();
        const double ms = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000);
        times.push_back(ms);
        state.PauseTiming();
        app.reset();
        session.reset();
        QEventLoop settle;
        QTimer::singleShot(50, &settle, &QEventLoop::quit);
        settle.exec();
        state.ResumeTiming();
    }
    keychain.deleteSession();
    if (times.empty())
        return;
    state.counters["cold ms"] = times.front();
    std::vector<double> warm(times.begin() + 1, times.end());
    std::sort(warm.begin(), warm.end());
    if (!warm.empty())
        state.counters["warm median ms"] = warm[warm.size() / 2];
}

} // namespace

BENCHMARK(window_shown_from_cache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15)->Repetitions(1);
