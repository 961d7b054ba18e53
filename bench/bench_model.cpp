/*
 * Times three model operations on generated input: a JSON round trip of mail summaries, lossy
 * UTF-8 decoding and folder sorting. Each benchmark builds its input before its loop, so only the
 * operation itself is timed, and passes the result to DoNotOptimize so the work is not dropped.
 */
#include "model/Folder.h"
#include "model/MailSummary.h"
#include "support/Json.h"
#include "support/Utf8.h"

#include <benchmark/benchmark.h>

namespace {

QList<MailSummary> sampleMails(int count)
{
    QList<MailSummary> mails;
    for (int i = 0; i < count; ++i) {
        MailSummary mail{{QStringLiteral("list"), QString::number(i)}, QStringLiteral("Onderwerp %1").arg(i), QStringLiteral("Anna"),
            QStringLiteral("anna@example.org"), Date{700000000.0 + i}, i % 2 == 0};
        mail.preview = QStringLiteral("Een korte voorvertoning van de mail");
        mails.append(mail);
    }
    return mails;
}

// A full list as the cache stores it: 50 mails written and read back.
void summaryListRoundTrip(benchmark::State &state)
{
    const QList<MailSummary> mails = sampleMails(50);
    for (auto _ : state) {
        const QByteArray json = Json::compact(Json::writeList(mails));
        auto back = Json::readList<MailSummary>(*Json::parse(json));
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(summaryListRoundTrip);

void lossyUtf8(benchmark::State &state)
{
    QByteArray text;
    // The literal is split before "e", which would otherwise be read as another hex digit of \x9f.
    // The closing \xe2\x82 is a three-byte sequence cut short, so each repetition makes the
    // decoder handle invalid input.
    for (int i = 0; i < 1000; ++i)
        text += "Gr\xc3\xbc\xc3\x9f" "e uit Utrecht \xe2\x82 ";
    for (auto _ : state)
        benchmark::DoNotOptimize(Utf8::decodeLossy(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(lossyUtf8);

void sortFolders(benchmark::State &state)
{
    QList<Folder> folders;
    // Names count down from "Map 200" to "Map 1" while ids count up.
    for (int i = 0; i < 200; ++i)
        folders.append(Folder{{QStringLiteral("f"), QString::number(i)}, QStringLiteral("Map %1").arg(200 - i), Folder::Kind::custom, QString::number(i), std::nullopt});
    for (auto _ : state)
        benchmark::DoNotOptimize(Folder::sorted(folders));
}
BENCHMARK(sortFolders);

} // namespace
