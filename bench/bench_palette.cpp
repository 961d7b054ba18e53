/*
 * Measures how long the command palette takes to answer a keystroke when an account has a thousand
 * folders. A fixture fills a session without contacting a mail server, selects one mail and shows
 * the palette over it. The benchmark then sends one key event at a time and runs the event loop
 * until an event filter on the list's viewport has seen a paint.
 */
#include "BenchEnvironment.h"
#include "Session.h"
#include "icloud/ICloudMail.h"
#include "ui/palette/CommandPalette.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>
#include <vector>

// The command palette over an account of 1,000 folders with one of its mails selected: about
// 1,000 "Ga naar" and 1,000 "Verplaats naar" commands. One keystroke in the text field, from the
// key event to the list painted again with the new ranking. Target: 16 ms. The session needs a
// Secret Service; as root:
//   QT_QPA_PLATFORM=offscreen QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu QTWEBENGINE_DISABLE_SANDBOX=1
//   tests/session/with-keyring.sh build/bench/mavrel_bench --benchmark_filter=palette

namespace {

constexpr int folderCount = 1000;
const QString user = QStringLiteral("bank@icloud.com");

// Number 0 is the inbox, which the fixture relies on when it selects the first folder.
Folder folder(int n)
{
    Folder made;
    made.name = n == 0 ? QStringLiteral("INBOX") : QStringLiteral("Map %1").arg(n);
    made.kind = n == 0 ? Folder::Kind::inbox : Folder::Kind::custom;
    made.id = ICloudMail::folderId(user, made.name);
    made.entries = made.id.join(QLatin1Char('/'));
    return made;
}

class PaintCounter : public QObject {
public:
    // Returning false lets the viewport handle the event as usual, so counting does not suppress
    // the painting.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    qint64 paints = 0;
};

// Members are destroyed in reverse order: the palette goes before the counter watching its list
// and the session it refers to, and the temporary folder goes last.
struct Fixture {
    Fixture()
    {
        session = std::make_unique<Session>(benchEnvironment(dir));
        ICloudServer server;
        server.imapHost = server.smtpHost = QStringLiteral("127.0.0.1");
        server.imapPort = server.smtpPort = 1;
        QList<Folder> folders;
        for (int n = 0; n < folderCount; ++n)
            folders.append(folder(n));
        session->setICloudFolders({{user, folders}});
        session->setICloudAccounts({std::make_shared<ICloudMail>(user, QStringLiteral("pw"), server)});
        MailSummary mail;
        mail.id = ICloudMail::mailId(user, QStringLiteral("INBOX"), 1);
        mail.subject = QStringLiteral("Factuur");
        mail.senderAddress = QStringLiteral("a@voorbeeld.nl");
        session->selectFolder(folders.first());
        session->setMails({mail});
        session->setSelectedMailIDs({mail.id});
        // The three callbacks do nothing, as the benchmark only filters commands and runs none.
        palette = std::make_unique<CommandPalette>(*session, [](std::function<void()>) {}, [] {}, [] {});
        palette->list()->viewport()->installEventFilter(&counter);
        palette->show();
        settle();
    }

    // Handling one event can post others, hence several rounds.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // The key code is 0 because the field takes the character from the event's text. sendEvent
    // returns after the field has handled it.
    void type(QChar c) const
    {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(palette->field(), &press);
    }

    // Returns only after a new paint, so the caller must have caused one. The filter counts before
    // the viewport paints, but processEvents returns after that delivery has finished.
    void waitForPaint() const
    {
        const qint64 before = counter.paints;
        while (counter.paints == before)
            QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    std::unique_ptr<Session> session;
    PaintCounter counter;
    std::unique_ptr<CommandPalette> palette;
};

void palette_keystroke_over_2000_commands(benchmark::State &state)
{
    Fixture f;
    // Seven characters, so the 140 iterations type the whole text twenty times, with the list
    // narrowing from a different starting point at each keystroke.
    const QString typed = QStringLiteral("map 512");
    qsizetype next = 0;
    std::vector<double> times;
    for (auto _ : state) {
        if (next == typed.size()) {
            state.PauseTiming();
            f.palette->field()->clear();
            // Uses up the paint caused by clearing; otherwise waitForPaint could take it for the
            // next keystroke's.
            f.settle();
            next = 0;
            state.ResumeTiming();
        }
        QElapsedTimer timer;
        timer.start();
        f.type(typed.at(next++));
        f.waitForPaint();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1000);
    }
    std::sort(times.begin(), times.end());
    state.counters["median ms"] = times.at(times.size() / 2);
    state.counters["max ms"] = times.back();
    // With the field empty again, the counter reports the unfiltered number of commands.
    f.palette->field()->clear();
    f.settle();
    state.counters["commands"] = double(f.palette->shown().size());
}

} // namespace

BENCHMARK(palette_keystroke_over_2000_commands)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(140);
