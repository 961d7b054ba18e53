#include "Session.h"
#include "SessionEnvironment.h"
#include "model/BodyStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <vector>

// Opening a stored mail of 100 KB: from the selection to `details` set, the body store's read on
// its worker thread and the hop back included, nothing rendered. The session reads its key from
// a Secret Service and starts a web view, so run it as the launch benchmark is run:
//   QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu QTWEBENGINE_DISABLE_SANDBOX=1
//   tests/session/with-keyring.sh build/bench/mavrel_bench --benchmark_filter=open
// The "median ms" counter is the figure to hold against the 5 ms target.

namespace {

using Clock = std::chrono::steady_clock;

constexpr qsizetype bodyBytes = 100 * 1024;

// Runs the task on a nested event loop until it has ended.
void finish(QCoro::Task<> task)
{
    QEventLoop loop;
    bool done = false;
    auto waiter = [](QCoro::Task<> inner, bool &ended, QEventLoop &quit) -> QCoro::Task<> {
        co_await inner;
        ended = true;
        quit.quit();
    }(std::move(task), done, loop);
    if (!done)
        loop.exec();
}

MailDetails largeDetails()
{
    MailDetails details;
    const QString paragraph = QStringLiteral("<p>Hoi allemaal, hierbij de stukken voor het overleg van donderdag. "
                                             "Laat even weten of het zo goed is, dan zet ik het rond.</p>\n");
    while (details.html.size() < bodyBytes)
        details.html += paragraph;
    details.htmlWithoutTrackers = details.html;
    details.to = {Address{QStringLiteral("Demo"), QStringLiteral("demo@demo.mavrel.nl")}};
    details.preview = QStringLiteral("Hoi allemaal, hierbij de stukken voor het overleg van donderdag.");
    return details;
}

void openStoredMail(benchmark::State &state)
{
    QTemporaryDir dir;
    SessionEnvironment environment;
    const QString service = QStringLiteral("nl.quorvale.mavrel.bench.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    environment.dataFolder = dir.filePath(QStringLiteral("data/Mavrel"));
    environment.tempFolder = dir.filePath(QStringLiteral("tmp"));
    QDir().mkpath(environment.tempFolder);
    environment.webFolder = QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../resources/web"));
    environment.profilePath = dir.filePath(QStringLiteral("profile"));
    environment.keychainService = service;
    environment.olderKeychainService = service + QStringLiteral(".older");
    environment.settingsFile = dir.filePath(QStringLiteral("settings.ini"));
    environment.feedEndpointFile = std::nullopt;
    // Every open logs its timing; here that would only be noise.
    QLoggingCategory::setFilterRules(QStringLiteral("nl.quorvale.mavrel.*.info=false"));
    Session session(environment);

    MailSummary mail;
    mail.id = Id{QStringLiteral("mail-list"), QStringLiteral("mail-1")};
    mail.subject = QStringLiteral("Stukken voor donderdag");
    mail.senderAddress = QStringLiteral("sanne@voorbeeld.nl");
    mail.received = Date(800000000.0);
    const Folder inbox{Id{QStringLiteral("sets"), QStringLiteral("inbox")}, QStringLiteral("Inbox"), Folder::Kind::inbox,
        QStringLiteral("entries-inbox"), std::nullopt};
    session.selectFolder(inbox);
    session.setMails({mail});
    finish(session.bodies->store(largeDetails(), mail));

    std::vector<double> milliseconds;
    for (auto _ : state) {
        session.setSelectedMailIDs({});
        finish(session.openSelectedMail());
        const auto start = Clock::now();
        session.setSelectedMailIDs({mail.id});
        finish(session.openSelectedMail());
        const std::chrono::duration<double> took = Clock::now() - start;
        if (session.detailsFor() != mail.id || !session.details() || session.details()->html.size() < bodyBytes) {
            state.SkipWithError("the stored mail was not shown");
            break;
        }
        state.SetIterationTime(took.count());
        milliseconds.push_back(took.count() * 1000);
    }
    QLoggingCategory::setFilterRules(QString());
    if (!milliseconds.empty()) {
        std::nth_element(milliseconds.begin(), milliseconds.begin() + qsizetype(milliseconds.size() / 2), milliseconds.end());
        state.counters["median ms"] = milliseconds[milliseconds.size() / 2];
    }
}
BENCHMARK(openStoredMail)->Name("open/storedMail100KB")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
