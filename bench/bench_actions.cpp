// The optimistic mail actions as the window feels them: from the call until the list, the cache,
// the counters, the selection and the notice show the change. The server side is queued and
// never runs here (no event loop turns).
#include "ManualPathSource.h"
#include "RecordingBadge.h"
#include "RecordingNotifier.h"
#include "Session.h"
#include "SessionEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

Folder folder(const QString &element, const QString &name, Folder::Kind kind)
{
    return Folder{{QStringLiteral("demo-mailsets"), element}, name, kind, QStringLiteral("entries-") + element, std::nullopt};
}

Session::Mails mails(int count, bool unread, bool newsletters)
{
    Session::Mails list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        MailSummary mail;
        mail.id = {QStringLiteral("demo-mails-a"), QString::number(100000 + i)};
        mail.subject = QStringLiteral("Onderwerp %1").arg(i);
        mail.senderName = QStringLiteral("Anna");
        mail.senderAddress = QStringLiteral("anna@example.org");
        mail.received = Date{800000000.0 - i * 60};
        mail.unread = unread || i % 3 == 0;
        mail.isNewsletter = newsletters;
        mail.preview = QStringLiteral("Hoi, zullen we dinsdag om tien uur afspreken?");
        list.append(mail);
    }
    return list;
}

// A session signed in as far as the actions can tell, over temporary folders; its web client
// never loads, since no event loop runs.
struct BenchSession {
    QTemporaryDir dir;
    std::unique_ptr<Session> session;

    BenchSession()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("nl.quorvale.mavrel.*=false"));
        SessionEnvironment environment;
        environment.dataFolder = dir.filePath(QStringLiteral("data/Mavrel"));
        environment.tempFolder = dir.filePath(QStringLiteral("tmp"));
        environment.webFolder = QStringLiteral(MAVREL_SOURCE_DIR "/resources/web");
        environment.profilePath = dir.filePath(QStringLiteral("profile"));
        environment.keychainService = QStringLiteral("nl.quorvale.mavrel.bench");
        environment.olderKeychainService = QStringLiteral("nl.quorvale.mavrel.bench.older");
        environment.settingsFile = dir.filePath(QStringLiteral("settings.ini"));
        auto paths = std::make_shared<ManualPathSource::Feed>();
        environment.pathSource = [paths] { return std::make_unique<ManualPathSource>(paths); };
        environment.badge = std::make_shared<RecordingBadge>();
        environment.notifier = std::make_shared<RecordingNotifier>();
        session = std::make_unique<Session>(environment);
        session->setState(Session::State::Kind::loggedIn);
    }

    ~BenchSession()
    {
        session.reset();
        // The closing web profile may still write its files for a moment.
        dir.setAutoRemove(false);
        QElapsedTimer waited;
        waited.start();
        while (!QDir(dir.path()).removeRecursively() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    void show(const Folder &shown, const Session::Mails &list)
    {
        session->setFolders({shown});
        session->selectFolder(shown);
        session->setMails(list);
        session->cache.store(list, shown);
        session->setUnreadCounters({{shown.id.at(1), 5000}});
    }
};

// Archive 100 selected mails out of a shown list of 5,000; undo (not timed) puts them back.
void BM_ArchiveHundredOfFiveThousand(benchmark::State &state)
{
    BenchSession bench;
    const Session::Mails list = mails(5000, false, false);
    bench.show(folder(QStringLiteral("inbox"), QStringLiteral("Inbox"), Folder::Kind::inbox), list);
    Session::IdSet chosen;
    for (int i = 0; i < 100; ++i)
        chosen.insert(list.at(i * 50 + 7).id);
    Session &session = *bench.session;
    session.setSelectedMailIDs(chosen);
    for (auto _ : state) {
        session.archiveSelected();
        state.PauseTiming();
        if (session.mails().size() != 4900 || !session.notice() || session.selectedMailIDs().size() != 1)
            state.SkipWithError("the archive did not show");
        session.undoHeldAction();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ArchiveHundredOfFiveThousand)->Unit(benchmark::kMillisecond);

// "Alles gelezen" on a feed folder of 50 unread newsletters: one change of the list.
void BM_MarkFiftyNewslettersRead(benchmark::State &state)
{
    BenchSession bench;
    const Folder feed = folder(QStringLiteral("feed"), QStringLiteral("Nieuwsbrieven"), Folder::Kind::custom);
    const Session::Mails list = mails(50, true, true);
    Session &session = *bench.session;
    int changes = 0;
    const QMetaObject::Connection counting = QObject::connect(&session, &Session::mailsChanged, [&] { ++changes; });
    for (auto _ : state) {
        state.PauseTiming();
        bench.show(feed, list);
        session.pending = PendingChanges();
        changes = 0;
        state.ResumeTiming();
        session.setUnread(false, session.mails());
        state.PauseTiming();
        if (changes != 1)
            state.SkipWithError("the list changed more than once");
        state.ResumeTiming();
    }
    state.counters["list changes"] = changes;
    QObject::disconnect(counting);
}
BENCHMARK(BM_MarkFiftyNewslettersRead)->Unit(benchmark::kMillisecond);

} // namespace
