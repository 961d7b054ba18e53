#include "support/RunTask.h"
#include "tuta/BridgeValue.h"
#include "tuta/TutaBridge.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

// Calls through the bridge into the stand-in web client in a real hidden web view. Chromium
// needs a few settings; as root, on one line:
//   QT_QPA_PLATFORM=offscreen QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu QTWEBENGINE_DISABLE_SANDBOX=1
//   build/bench/mavrel_bench --benchmark_filter=bridge
// The functions called belong to the stand-in's test control: "echo" answers its argument,
// "fileBytes" the number of bytes of a "sendMail" message's files.

namespace {

constexpr int echoCalls = 1000;
constexpr qsizetype fileCount = 5;
constexpr qsizetype fileSize = 26214400 / fileCount; // together the largest attachment total

QString webFolder()
{
    return QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../resources/web"));
}

struct Answer {
    std::optional<QJsonValue> value;
    QString error;
};

QCoro::Task<Answer> answerOf(QCoro::Task<std::optional<QJsonValue>> call)
{
    Answer answer;
    try {
        answer.value = co_await std::move(call);
    } catch (const TutaCallError &error) {
        answer.error = error.description();
    }
    co_return answer;
}

// A started bridge over a profile in a temporary folder.
class StartedBridge {
public:
    StartedBridge() : m_bridge(std::make_unique<TutaBridge>(webFolder(), m_profile.filePath(QStringLiteral("profile"))))
    {
        QEventLoop loop;
        m_bridge->onEvent = [&](const TutaBridge::Event &event) {
            if (event.kind == TutaBridge::Event::Kind::ready) {
                m_ready = true;
                loop.quit();
            }
        };
        QTimer::singleShot(std::chrono::seconds(60), &loop, &QEventLoop::quit);
        m_bridge->start();
        loop.exec();
        m_bridge->onEvent = nullptr;
    }

    ~StartedBridge()
    {
        m_bridge.reset();
        // The closing profile may still be writing its files for a moment: removal is retried.
        m_profile.setAutoRemove(false);
        for (int attempt = 0; attempt < 100 && !QDir(m_profile.path()).removeRecursively(); ++attempt) {
            QEventLoop loop;
            QTimer::singleShot(std::chrono::milliseconds(20), &loop, &QEventLoop::quit);
            loop.exec();
        }
    }

    bool ready() const { return m_ready; }

    Answer call(const QString &function, const QJsonArray &args)
    {
        return runTask(answerOf(m_bridge->call(QStringLiteral("nuvoTest"), function, args)));
    }

private:
    QTemporaryDir m_profile;
    std::unique_ptr<TutaBridge> m_bridge;
    bool m_ready = false;
};

double percentile(std::vector<double> samples, double fraction)
{
    std::sort(samples.begin(), samples.end());
    const auto index = std::min(samples.size() - 1, size_t(fraction * double(samples.size())));
    return samples.at(index);
}

// 1,000 sequential small calls; the median and 99th percentile of one call, in milliseconds.
void bridgeEchoCalls(benchmark::State &state)
{
    StartedBridge bridge;
    if (!bridge.ready()) {
        state.SkipWithError("the web client did not start");
        return;
    }
    const QJsonArray args{QJsonObject{{QStringLiteral("id"), QJsonArray{QStringLiteral("demo-mails-a"), QStringLiteral("000000000042")}},
        {QStringLiteral("unread"), false}}};
    std::vector<double> samples;
    for (auto _ : state) {
        double total = 0;
        for (int call = 0; call < echoCalls; ++call) {
            QElapsedTimer timer;
            timer.start();
            const Answer answer = bridge.call(QStringLiteral("echo"), args);
            const double milliseconds = double(timer.nsecsElapsed()) / 1e6;
            if (answer.value != std::optional<QJsonValue>(args.first())) {
                state.SkipWithError(qPrintable(QStringLiteral("echo failed: ") + answer.error));
                return;
            }
            samples.push_back(milliseconds);
            total += milliseconds;
        }
        state.SetIterationTime(total / 1000);
    }
    state.counters["median_ms"] = percentile(samples, 0.5);
    state.counters["p99_ms"] = percentile(samples, 0.99);
    state.counters["calls"] = double(samples.size());
}
BENCHMARK(bridgeEchoCalls)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

QJsonObject sendMailMessage()
{
    QJsonArray files;
    for (qsizetype file = 0; file < fileCount; ++file) {
        QByteArray data(fileSize, Qt::Uninitialized);
        for (qsizetype at = 0; at < fileSize; ++at)
            data[at] = char((at * 131 + file) & 0xff);
        files.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("bijlage-%1.bin").arg(file + 1)},
            {QStringLiteral("mimeType"), QStringLiteral("application/octet-stream")}, {QStringLiteral("data"), BridgeValue::bytesValue(data)}});
    }
    const QJsonArray to{QJsonObject{{QStringLiteral("name"), QStringLiteral("Jeroen Bakker")}, {QStringLiteral("address"), QStringLiteral("jeroen.bakker@voorbeeld.nl")}}};
    return QJsonObject{{QStringLiteral("kind"), QStringLiteral("new")}, {QStringLiteral("sender"), QStringLiteral("demo@demo.mavrel.nl")},
        {QStringLiteral("senderName"), QStringLiteral("Demo")}, {QStringLiteral("to"), to}, {QStringLiteral("cc"), QJsonArray()},
        {QStringLiteral("bcc"), QJsonArray()}, {QStringLiteral("subject"), QStringLiteral("Bijlagen")},
        {QStringLiteral("bodyHtml"), QStringLiteral("<p>Zie de bijlagen.</p>")}, {QStringLiteral("files"), files},
        {QStringLiteral("forwardAttachments"), QJsonArray()}};
}

// One call carrying the largest attachment total, about 35 MB of base64.
void bridgeSendMailFiles(benchmark::State &state)
{
    StartedBridge bridge;
    if (!bridge.ready()) {
        state.SkipWithError("the web client did not start");
        return;
    }
    const QJsonArray args{sendMailMessage()};
    double slowest = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const Answer answer = bridge.call(QStringLiteral("fileBytes"), args);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (answer.value != std::optional<QJsonValue>(double(fileCount * fileSize))) {
            state.SkipWithError(qPrintable(QStringLiteral("fileBytes failed: ") + answer.error));
            return;
        }
        state.SetIterationTime(seconds);
        slowest = std::max(slowest, seconds);
    }
    state.counters["slowest_s"] = slowest;
    state.SetBytesProcessed(int64_t(state.iterations()) * fileCount * fileSize);
}
BENCHMARK(bridgeSendMailFiles)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
