#include "model/Measure.h"
#include "model/NetworkWatch.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString timing = QStringLiteral(MAVREL_BUNDLE_ID ".timing");

TEST(Measure, LogsWholeMillisecondsSinceItsStart)
{
    LogCapture log;
    ManualClock clock;
    const Measure measure("load list", clock);
    clock.advance(1500ms + 999us);
    EXPECT_EQ(measure.milliseconds(), 1500);
    measure.lap(QStringLiteral("cache"));
    clock.advance(250ms);
    measure.end(QStringLiteral("12 mails"));
    EXPECT_TRUE(log.contains(timing, QStringLiteral("load list cache: 1500 ms")));
    EXPECT_TRUE(log.contains(timing, QStringLiteral("load list 12 mails: 1750 ms")));
}

TEST(Measure, EndingTwiceIsReportedButStillLogs)
{
    LogCapture log;
    ManualClock clock;
    const Measure measure("open mail", clock);
    const Measure copy = measure; // copies share the interval
    measure.end(QStringLiteral("shown"));
    copy.end(QStringLiteral("shown"));
    int lines = 0, warnings = 0;
    for (const auto &line : log.lines()) {
        lines += line.text == QStringLiteral("open mail shown: 0 ms");
        warnings += line.type == QtWarningMsg && line.text.contains(QStringLiteral("ended twice"));
    }
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(warnings, 1);
}

class ScriptedPaths final : public NetworkWatch::PathSource {
public:
    void start(std::function<void(NetworkWatch::Path)> onPath) override { deliver = std::move(onPath); }
    std::function<void(NetworkWatch::Path)> deliver;
};

TEST(NetworkWatch, ReportsOnlyChangesOfOnlineAndKeepsLimitedForAsking)
{
    auto source = std::make_unique<ScriptedPaths>();
    ScriptedPaths *paths = source.get();
    NetworkWatch watch(std::move(source));
    EXPECT_TRUE(watch.isOnline());
    EXPECT_FALSE(watch.isLimited());

    QList<bool> calls;
    watch.start([&](bool online) { calls << online; });
    paths->deliver({true, false});
    paths->deliver({true, true});
    EXPECT_TRUE(watch.isLimited());
    paths->deliver({false, false});
    EXPECT_FALSE(watch.isOnline());
    paths->deliver({true, false});
    EXPECT_EQ(calls, (QList<bool>{false, true}));
}

TEST(NetworkWatch, AFirstUnsatisfiedPathReportsOffline)
{
    auto source = std::make_unique<ScriptedPaths>();
    ScriptedPaths *paths = source.get();
    NetworkWatch watch(std::move(source));
    QList<bool> calls;
    watch.start([&](bool online) { calls << online; });
    paths->deliver({false, false});
    EXPECT_EQ(calls, QList<bool>{false});
}

} // namespace
