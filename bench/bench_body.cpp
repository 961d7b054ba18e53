#include "ui/body/MailBodyView.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

// The mail body view on the real web engine: a large HTML mail from the call that hands the
// view its inputs to the finished load, and a redraw with unchanged inputs. As root, on one line:
//   QT_QPA_PLATFORM=offscreen QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu QTWEBENGINE_DISABLE_SANDBOX=1
//   build/bench/mavrel_bench --benchmark_filter=body

namespace {

// Nested tables with inline styles and 200 KB of inline data: images, to `bytes` in all.
QString largeBody(qsizetype bytes)
{
    QString html;
    html.reserve(bytes + 4096);
    const QString image = QStringLiteral("<img alt=\"\" src=\"data:image/png;base64,") + QString(20 * 1024, QLatin1Char('A'))
        + QStringLiteral("\">");
    for (int i = 0; i < 10; ++i)
        html += image;
    int row = 0;
    while (html.size() < bytes) {
        html += QStringLiteral("<table style=\"width:100%;border-collapse:collapse;background:#f6f6f6\"><tr><td style=\"padding:8px;"
                               "font:14px sans-serif;color:#333\"><table style=\"width:100%\"><tr><td style=\"padding:4px\">"
                               "Regel %1 van de nieuwsbrief met <b>vette</b> en <i>schuine</i> tekst en een "
                               "<a href=\"https://voorbeeld.nl/%1\" style=\"color:#06c\">link</a>.</td></tr></table></td></tr></table>")
                    .arg(++row);
    }
    return html;
}

// Shows `html` as another mail than the one before and waits for the finished load.
double showMs(MailBodyView &view, const QString &html, int mail)
{
    QEventLoop loop;
    view.setOnShown([&loop] { loop.quit(); });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    view.display(html, false, false, Id{QString::number(mail)});
    loop.exec();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Opens `html` as a new mail in every iteration, after one small page has warmed the engine.
void measureOpening(benchmark::State &state, const QString &html)
{
    MailBodyView view;
    view.resize(800, 900);
    view.show();
    int mail = 0;
    showMs(view, QStringLiteral("<p>warm</p>"), ++mail);
    for (auto _ : state) {
        ++mail;
        // A page of its own each time, so the view never skips the load.
        const QString page = html + QString::number(mail);
        state.SetIterationTime(showMs(view, page, mail) / 1000.0);
    }
}

void openLarge(benchmark::State &state)
{
    measureOpening(state, largeBody(state.range(0) * 1024 * 1024));
}
BENCHMARK(openLarge)->Name("body/open_mb")->Arg(2)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

void redrawUnchanged(benchmark::State &state)
{
    MailBodyView view;
    view.resize(800, 900);
    view.show();
    const QString html = largeBody(2 * 1024 * 1024);
    showMs(view, html, 1);
    int loads = 0;
    QObject::connect(&view, &QWebEngineView::loadStarted, [&loads] { ++loads; });
    for (auto _ : state)
        view.display(html, false, false, Id{QStringLiteral("1")});
    state.counters["loads"] = loads;
}
BENCHMARK(redrawUnchanged)->Name("body/redraw_2mb")->Unit(benchmark::kMillisecond);

} // namespace
namespace {

// The page's road alone: 2 MB inside an HTML comment travel through the scheme handler and the
// parser but give nothing to lay out, so this is what the view adds to the engine's rendering.
void transportOnly(benchmark::State &state)
{
    QString words;
    while (words.size() < 2 * 1024 * 1024)
        words += QStringLiteral("lorem ipsum dolor sit amet ");
    measureOpening(state, QStringLiteral("<!--") + words + QStringLiteral("-->"));
}
BENCHMARK(transportOnly)->Name("body/transport_2mb")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace
