#pragma once

#include "SessionHarness.h"
#include "WindowStandIn.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <memory>

// A session with the window's reactions, over the real bridge and the stand-in web client.
class SessionRoad : public ::testing::Test {
protected:
    using Kind = Session::State::Kind;

    Session &session() const { return harness.session(); }

    Session &launch()
    {
        Session &started = harness.start();
        window = std::make_unique<WindowStandIn>(started);
        return started;
    }

    void relaunch()
    {
        window.reset();
        harness.stop();
        launch();
    }

    // Signs in to the demo account and waits until the inbox list is shown.
    void signIn()
    {
        if (!harness.running())
            launch();
        harness.signIn();
        ASSERT_TRUE(settled());
        quiet();
    }

    // Waits until the web client has had no new call for a while: the work that the first list
    // of a launch starts (filing newsletters, merging folders) has ended.
    void quiet() const
    {
        qsizetype seen = -1;
        for (int still = 0; still < 3;) {
            QEventLoop pause;
            QTimer::singleShot(100, &pause, &QEventLoop::quit);
            pause.exec();
            const qsizetype now = harness.calls().size();
            still = now == seen ? still + 1 : 0;
            seen = now;
        }
    }

    // Waits until no list load runs and the shown folder's list is fresh.
    bool settled() const
    {
        return waitUntil([this] {
            const auto folder = session().selectedFolder();
            return !session().loadInFlight() && (!folder || session().freshLists().contains(folder->entries));
        });
    }

    // Advances the session's clock in small steps, letting the event loop run in between.
    void advance(std::chrono::milliseconds by, std::chrono::milliseconds step = std::chrono::milliseconds(100))
    {
        for (auto done = std::chrono::milliseconds(0); done < by; done += step) {
            harness.clock.advance(std::min(step, by - done));
            drainEvents();
        }
    }

    // Advances the clock until `condition` holds, for waits of the account that run on it.
    bool advanceUntil(const std::function<bool()> &condition)
    {
        return waitUntil([&] {
            harness.clock.advance(std::chrono::milliseconds(100));
            return condition();
        }, std::chrono::seconds(20));
    }

    // Runs a task to its end while the clock moves on: a folder load may open the selected mail,
    // which waits on the session's clock.
    bool runAdvancing(std::function<QCoro::Task<>()> start)
    {
        const auto done = std::make_shared<bool>(false);
        Async::spawn([start, done]() -> QCoro::Task<> {
            co_await start();
            *done = true;
        }, &session());
        return advanceUntil([&] { return *done; });
    }

    // Runs the clock until what a list load leaves behind (fetch-ahead, delayed reloads, the
    // debounced cache save) has ended and the cache is on disk.
    bool settleBackgroundWork()
    {
        const auto ended = [](const std::optional<Session::Task> &task) { return !task || task->isFinished(); };
        return advanceUntil([&] {
            return ended(session().fetchAheadTask) && ended(session().reloadTask()) && ended(session().cacheSaveTask)
                && QFile::exists(harness.environment.cacheFile());
        });
    }

    Folder tutaFolder(Folder::Kind kind) const
    {
        for (const Folder &each : session().folders()) {
            if (each.kind == kind && !each.parent)
                return each;
        }
        ADD_FAILURE() << "no such folder";
        return {};
    }

    Folder tutaFolder(const QString &name) const
    {
        // Copied out only when found: with the sanitizers g++ 12 warns that value_or() may copy
        // an uninitialised parent.
        const auto found = TutaMail::findFolder(name, session().folders());
        EXPECT_TRUE(found) << name.toStdString();
        if (!found)
            return {};
        return *found;
    }

    // How often the web client was asked for the list of this folder.
    qsizetype listLoads(const Folder &folder) const { return callIndexes(folder.entries).size(); }

    // Positions in the call log of the list loads of `listId` (a folder's entries, or the mail
    // sets' list for the folder list).
    QList<qsizetype> callIndexes(const QString &listId) const
    {
        QList<qsizetype> found;
        const QJsonArray calls = harness.calls();
        for (qsizetype i = 0; i < calls.size(); ++i) {
            const QJsonObject call = calls.at(i).toObject();
            if (call.value(QLatin1String("name")) == QLatin1String("restInterface.loadRange")
                && call.value(QLatin1String("args")).toArray().at(1) == listId)
                found.append(i);
        }
        return found;
    }

    MailCache readCache() const
    {
        QFile file(harness.environment.cacheFile());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "no cache file";
        return MailCache::open(file.readAll(), harness.keychain().cacheKey().bytes);
    }

    void writeCache(const MailCache &cache) const { cache.save(harness.environment.cacheFile(), harness.keychain().cacheKey().bytes); }

    bool logged(const QString &text) const
    {
        const auto lines = log.lines();
        return std::any_of(lines.begin(), lines.end(), [&](const LogCapture::Line &line) { return line.text == text; });
    }
    qsizetype loggedStartingWith(const QString &text) const
    {
        const auto lines = log.lines();
        return std::count_if(lines.begin(), lines.end(), [&](const LogCapture::Line &line) { return line.text.startsWith(text); });
    }

    LogCapture log;
    SessionHarness harness;
    std::unique_ptr<WindowStandIn> window;
};
