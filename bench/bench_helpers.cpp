#include "model/PaletteMatch.h"
#include "model/Preview.h"

#include <QRandomGenerator>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

// 10,000 command titles of 10 to 40 characters; every tenth carries diacritics.
QStringList paletteTitles()
{
    static const QStringList words{QStringLiteral("Verplaats"), QStringLiteral("naar"), QStringLiteral("Archief"), QStringLiteral("map"),
        QStringLiteral("Markeer"), QStringLiteral("gelezen"), QStringLiteral("Beantwoord"), QStringLiteral("allen"), QStringLiteral("Nieuwsbrieven"),
        QStringLiteral("Later"), QStringLiteral("Prullenbak"), QStringLiteral("Doorsturen")};
    static const QStringList accented{QStringLiteral("Café"), QStringLiteral("Élan"), QStringLiteral("Größe"), QStringLiteral("reçu")};
    QRandomGenerator random(42);
    QStringList titles;
    for (int i = 0; i < 10000; ++i) {
        const qsizetype length = 10 + random.bounded(31);
        QString title = i % 10 == 0 ? accented[random.bounded(accented.size())] : QString();
        while (title.size() < length)
            title += (title.isEmpty() ? QString() : QStringLiteral(" ")) + words[random.bounded(words.size())];
        titles.append(title.left(length));
    }
    return titles;
}

void paletteScore(benchmark::State &state, const QString &query)
{
    const QStringList titles = paletteTitles();
    for (auto _ : state) {
        int matches = 0;
        for (const QString &title : titles)
            matches += PaletteMatch::score(query, title).has_value();
        benchmark::DoNotOptimize(matches);
    }
}
BENCHMARK_CAPTURE(paletteScore, naar_arch, QStringLiteral("naar arch"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paletteScore, chf, QStringLiteral("chf"))->Unit(benchmark::kMillisecond);

// Mixed mail lines: a tenth quoted, some with zero-width characters. With `quotedUntilEnd` every
// line but the last is quoted, so the whole text has to be read.
QString mailText(qsizetype bytes, bool quotedUntilEnd)
{
    QString text;
    text.reserve(bytes);
    for (int line = 0; text.size() < bytes; ++line) {
        if (quotedUntilEnd || line % 10 == 0)
            text += QStringLiteral("> Op maandag schreef iemand iets dat al gelezen is\r\n");
        else if (line % 7 == 0)
            text += QStringLiteral("Tekst\u200Bmet\u200Conzichtbare\uFEFF tekens en   ruimte\n");
        else
            text += QStringLiteral("  Een gewone regel van een langere mail, met wat woorden.\n");
    }
    return text + QStringLiteral("Slot");
}

void previewClean(benchmark::State &state)
{
    const QString text = mailText(state.range(0) * 1024 * 1024, state.range(1) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(Preview::clean(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(previewClean)->ArgsProduct({{1, 10}, {0, 1}})->ArgNames({"MB", "quotedUntilEnd"})->Unit(benchmark::kMillisecond);

} // namespace
