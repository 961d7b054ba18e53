#include "Session.h"
#include "SessionEnvironment.h"
#include "model/BodyStore.h"
#include "ui/DetailColumn.h"
#include "ui/body/MailBodyView.h"
#include "ui/detail/MailDetailView.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>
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
// The "median ms" counter is the figure to hold against the 5 ms target. The same road on to
// the body view's finished load, through the detail column a row's selection drives, is
// "open/storedMail100KBShown", to hold against 100 ms.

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

// A body of its own for each mail: the view does not load a page it shows already.
MailDetails largeDetails(const MailSummary &mail)
{
    MailDetails details;
    details.html = QStringLiteral("<h1>%1</h1>\n").arg(mail.id.join(QLatin1Char('/')).toHtmlEscaped());
    const QString paragraph = QStringLiteral("<p>Hoi allemaal, hierbij de stukken voor het overleg van donderdag. "
                                             "Laat even weten of het zo goed is, dan zet ik het rond.</p>\n");
    while (details.html.size() < bodyBytes)
        details.html += paragraph;
    details.htmlWithoutTrackers = details.html;
    details.to = {Address{QStringLiteral("Demo"), QStringLiteral("demo@demo.mavrel.nl")}};
    details.preview = QStringLiteral("Hoi allemaal, hierbij de stukken voor het overleg van donderdag.");
    return details;
}

MailSummary storedMail(int n)
{
    MailSummary mail;
    mail.id = Id{QStringLiteral("mail-list"), QStringLiteral("mail-%1").arg(n)};
    mail.subject = QStringLiteral("Stukken voor donderdag");
    mail.senderAddress = QStringLiteral("sanne@voorbeeld.nl");
    mail.received = Date(800000000.0);
    return mail;
}

// A session over a temporary folder whose inbox lists `mails`, each with its 100 KB body in the
// body store, so opening one reads it from there.
class StoredMailSession {
public:
    explicit StoredMailSession(const QList<MailSummary> &mails)
        : session(environment(dir))
    {
        // Every open logs its timing; here that would only be noise.
        QLoggingCategory::setFilterRules(QStringLiteral("nl.quorvale.mavrel.*.info=false"));
        const Folder inbox{Id{QStringLiteral("sets"), QStringLiteral("inbox")}, QStringLiteral("Inbox"), Folder::Kind::inbox,
            QStringLiteral("entries-inbox"), std::nullopt};
        session.selectFolder(inbox);
        session.setMails(mails);
        for (const MailSummary &mail : mails)
            finish(session.bodies->store(largeDetails(mail), mail));
    }
    ~StoredMailSession() { QLoggingCategory::setFilterRules(QString()); }

    bool shows(const MailSummary &mail) const
    {
        return session.detailsFor() == mail.id && session.details() && session.details()->html.size() >= bodyBytes;
    }

    QTemporaryDir dir;
    Session session;

private:
    static SessionEnvironment environment(const QTemporaryDir &dir)
    {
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
        return environment;
    }
};

void reportMedian(benchmark::State &state, std::vector<double> &milliseconds)
{
    if (milliseconds.empty())
        return;
    std::nth_element(milliseconds.begin(), milliseconds.begin() + qsizetype(milliseconds.size() / 2), milliseconds.end());
    state.counters["median ms"] = milliseconds[milliseconds.size() / 2];
}

void openStoredMail(benchmark::State &state)
{
    const MailSummary mail = storedMail(1);
    StoredMailSession stored({mail});
    Session &session = stored.session;

    std::vector<double> milliseconds;
    for (auto _ : state) {
        session.setSelectedMailIDs({});
        finish(session.openSelectedMail());
        const auto start = Clock::now();
        session.setSelectedMailIDs({mail.id});
        finish(session.openSelectedMail());
        const std::chrono::duration<double> took = Clock::now() - start;
        if (!stored.shows(mail)) {
            state.SkipWithError("the stored mail was not shown");
            break;
        }
        state.SetIterationTime(took.count());
        milliseconds.push_back(took.count() * 1000);
    }
    reportMedian(state, milliseconds);
}
BENCHMARK(openStoredMail)->Name("open/storedMail100KB")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// Two stored mails opened in turn, each from its row's selection to the body view's finished
// load; the first opening of each, which starts the web engine, is left out.
void openStoredMailShown(benchmark::State &state)
{
    const QList<MailSummary> mails{storedMail(1), storedMail(2)};
    StoredMailSession stored(mails);
    Session &session = stored.session;
    DetailColumn column(session);
    column.resize(800, 900);
    column.show();
    MailBodyView *body = column.findChild<MailDetailView *>()->bodyView();

    int turn = 0;
    // Selects the next mail as the list does and returns the milliseconds to its finished load.
    auto open = [&]() -> double {
        const MailSummary &mail = mails.at(turn++ % 2);
        QEventLoop loop;
        bool loaded = false;
        const auto connection = QObject::connect(body, &QWebEngineView::loadFinished, &loop, [&] {
            loaded = true;
            loop.quit();
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        const auto start = Clock::now();
        session.setSelectedMailIDs({mail.id});
        finish(session.openSelectedMail());
        if (!loaded)
            loop.exec();
        const std::chrono::duration<double> took = Clock::now() - start;
        QObject::disconnect(connection);
        return loaded && stored.shows(mail) ? took.count() * 1000 : -1;
    };
    open();
    open();

    std::vector<double> milliseconds;
    for (auto _ : state) {
        const double took = open();
        if (took < 0) {
            state.SkipWithError("the stored mail was not shown");
            break;
        }
        state.SetIterationTime(took / 1000);
        milliseconds.push_back(took);
    }
    reportMedian(state, milliseconds);
}
BENCHMARK(openStoredMailShown)->Name("open/storedMail100KBShown")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
