#include "BenchEnvironment.h"
#include "Session.h"
#include "platform/ContactPhotos.h"
#include "ui/MailListModel.h"
#include "ui/MailListView.h"
#include "ui/MailRowDelegate.h"
#include "ui/SidebarModel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <memory>

// The mail list and the sidebar at scale: 100,000 mails through the real model, delegate and
// view (offscreen), and a sidebar of 500 folders. The session needs a Secret Service; as root:
//   QT_QPA_PLATFORM=offscreen QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu QTWEBENGINE_DISABLE_SANDBOX=1
//   tests/session/with-keyring.sh build/bench/mavrel_bench --benchmark_filter=list
// Targets: first frame under 50 ms (100 ms with 1 % snoozed rows), a fresh list applied under
// 30 ms without a reset, a page scrolled under 8 ms painting only the visible rows, select all
// under 100 ms, a counter change in the sidebar under 2 ms without a rebuild.

namespace {

constexpr int mailCount = 100000;

// An address book that is never there: every avatar shows initials.
class NoContacts : public ContactStore {
public:
    bool requestAccess() override { return false; }
    std::optional<QByteArray> thumbnail(const QString &) override { return std::nullopt; }
    QList<Address> allAddresses() override { return {}; }
};

MailSummary mail(int n, const QString &tag)
{
    MailSummary made;
    made.id = {QStringLiteral("list"), tag + QString::number(n)};
    made.subject = QStringLiteral("Onderwerp van bericht %1").arg(n);
    made.senderName = QStringLiteral("Afzender %1").arg(n % 500);
    made.senderAddress = QStringLiteral("afzender%1@voorbeeld.nl").arg(n % 500);
    made.received = Date::now().addingSeconds(-60.0 * n);
    made.unread = n % 3 == 0;
    made.hasAttachments = n % 7 == 0;
    made.preview = QStringLiteral("Een korte voorvertoning van het bericht, net iets langer dan de regel breed is.");
    return made;
}

QList<MailSummary> mails(const QString &tag, int count = mailCount)
{
    QList<MailSummary> list;
    list.reserve(count);
    for (int n = 0; n < count; ++n)
        list.append(mail(n, tag));
    return list;
}

// One session, one list view of 400 by 800 points, for every benchmark of this file.
struct Fixture {
    Fixture()
    {
        session = std::make_unique<Session>(benchEnvironment(dir));
        photos = std::make_unique<ContactPhotos>(std::make_shared<NoContacts>());
        view = std::make_unique<MailListView>(*session, *photos);
        view->resize(400, 800);
        view->show();
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Until the view has painted rows again.
    void waitForPaint() const
    {
        const qint64 before = view->rowDelegate()->paintCount();
        while (view->rowDelegate()->paintCount() == before)
            QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    std::unique_ptr<Session> session;
    std::unique_ptr<ContactPhotos> photos;
    std::unique_ptr<MailListView> view;
};

Fixture &fixture()
{
    static Fixture *made = new Fixture;
    return *made;
}

void firstFrame(benchmark::State &state, double snoozedShare)
{
    Fixture &f = fixture();
    const QList<MailSummary> lists[2] = {mails(QStringLiteral("a")), mails(QStringLiteral("b"))};
    SnoozeStore snoozes;
    const int step = snoozedShare > 0 ? int(1 / snoozedShare) : 0;
    for (const auto &list : lists)
        for (int n = 0; step && n < list.size(); n += step)
            snoozes.entries.append(SnoozeStore::Entry{list.at(n).id, Date::now().addingSeconds(86400), std::nullopt});
    f.session->setSnoozes(snoozes);
    int which = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.session->setMails({});
        f.settle();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        f.session->setMails(lists[which]);
        f.waitForPaint();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        which = 1 - which;
    }
    state.counters["rows"] = double(f.view->mailModel()->rowCount());
    f.session->setSnoozes(SnoozeStore());
}

void list_first_frame(benchmark::State &state)
{
    firstFrame(state, 0);
}

void list_first_frame_one_percent_snoozed(benchmark::State &state)
{
    firstFrame(state, 0.01);
}

void list_fresh_list_applied(benchmark::State &state)
{
    Fixture &f = fixture();
    const QList<MailSummary> base = mails(QStringLiteral("c"));
    bool kept = true;
    bool reset = false;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.session->setMails(base);
        f.settle();
        const Id chosen = base.at(500).id;
        f.session->setSelectedMailIDs({chosen});
        f.view->verticalScrollBar()->setValue(f.view->verticalScrollBar()->maximum() / 3);
        f.settle();
        const int scroll = f.view->verticalScrollBar()->value();
        QList<MailSummary> fresh = base;
        fresh.remove(fresh.size() - 10, 10);
        for (int n = 0; n < 10; ++n)
            fresh.prepend(mail(n, QStringLiteral("new%1-").arg(round)));
        ++round;
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        f.session->setMails(fresh);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        state.PauseTiming();
        reset = reset || f.view->mailModel()->lastApplyReset();
        const auto selected = f.view->selectionModel()->selectedRows();
        kept = kept && selected.size() == 1 && f.view->mailModel()->mailAt(selected.first().row()).id == chosen
            && f.view->mailModel()->mailAt(f.view->currentIndex().row()).id == chosen
            && f.session->selectedMailIDs() == Session::IdSet{chosen}
            && std::abs(f.view->verticalScrollBar()->value() - scroll) <= 10 * f.view->rowDelegate()->rowHeight(false);
        state.ResumeTiming();
    }
    state.counters["reset"] = reset ? 1 : 0;
    state.counters["kept"] = kept ? 1 : 0;
}

void list_scroll_one_page(benchmark::State &state)
{
    Fixture &f = fixture();
    f.session->setMails(mails(QStringLiteral("d")));
    f.settle();
    f.view->verticalScrollBar()->setValue(0);
    f.settle();
    qint64 painted = 0;
    qint64 pages = 0;
    for (auto _ : state) {
        QScrollBar *bar = f.view->verticalScrollBar();
        const qint64 before = f.view->rowDelegate()->paintCount();
        QElapsedTimer timer;
        timer.start();
        bar->setValue(bar->value() + bar->pageStep());
        f.view->viewport()->repaint();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        painted += f.view->rowDelegate()->paintCount() - before;
        ++pages;
    }
    state.counters["rows painted per page"] = pages ? double(painted) / double(pages) : 0;
    state.counters["rows visible"] = double(f.view->viewport()->height()) / f.view->rowDelegate()->rowHeight(false);
}

void list_select_all(benchmark::State &state)
{
    Fixture &f = fixture();
    f.session->setMails(mails(QStringLiteral("e")));
    f.settle();
    for (auto _ : state) {
        state.PauseTiming();
        f.session->setSelectedMailIDs({});
        f.settle();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        f.view->selectAll();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    state.counters["selected"] = double(f.session->selectedMailIDs().size());
}

void list_sidebar_counter_change(benchmark::State &state)
{
    Fixture &f = fixture();
    Session::Folders folders;
    for (int n = 0; n < 500; ++n) {
        Folder folder;
        folder.id = {QStringLiteral("sets"), QStringLiteral("folder-%1").arg(n)};
        folder.name = n == 0 ? QStringLiteral("Inbox") : QStringLiteral("Map %1").arg(n);
        folder.kind = n == 0 ? Folder::Kind::inbox : Folder::Kind::custom;
        folder.entries = QStringLiteral("entries-%1").arg(n);
        folders.append(folder);
    }
    f.session->setFolders(folders);
    SidebarModel model(*f.session);
    QTreeView tree;
    tree.setModel(&model);
    tree.resize(220, 800);
    tree.expandAll();
    tree.show();
    f.settle();
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    qint64 count = 0;
    for (auto _ : state) {
        Session::Counters counters = f.session->unread();
        counters.insert(QStringLiteral("folder-7"), ++count);
        QElapsedTimer timer;
        timer.start();
        f.session->setUnreadCounters(counters);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    state.counters["rebuilds"] = resets;
}

} // namespace

BENCHMARK(list_first_frame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(list_first_frame_one_percent_snoozed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(list_fresh_list_applied)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(list_scroll_one_page)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(list_select_all)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(list_sidebar_counter_change)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
