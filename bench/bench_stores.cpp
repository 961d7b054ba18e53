#include "model/AddressSuggestions.h"
#include "model/BodyStore.h"
#include "model/MailCache.h"
#include "support/Crypto.h"
#include "support/RunTask.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int storedMails = 500;

MailSummary summary(int i)
{
    MailSummary mail;
    mail.id = {QStringLiteral("list"), QString::number(i)};
    mail.subject = QStringLiteral("Onderwerp %1").arg(i);
    mail.senderName = QStringLiteral("Anna");
    mail.senderAddress = QStringLiteral("anna@example.org");
    mail.received = Date{700000000.25 + i};
    return mail;
}

MailDetails hundredKilobytes()
{
    MailDetails details;
    details.html = QStringLiteral("<p>%1</p>").arg(QString(100 * 1024 - 7, QLatin1Char('x')));
    return details;
}

// One folder of 500 stored mails of 100 KB, written once for every body store benchmark.
struct FilledStore {
    QTemporaryDir folder;
    QByteArray key = Crypto::randomBytes(Crypto::keySize);

    FilledStore()
    {
        BodyStore store(folder.path(), key);
        const MailDetails details = hundredKilobytes();
        for (int i = 0; i < storedMails; ++i)
            runTask(store.store(details, summary(i)));
    }

    static FilledStore &shared()
    {
        static FilledStore instance;
        return instance;
    }
};

// A hit read of a store whose index is built: one file read, opened and decoded, two thread hops.
void bodyStoreWarmRead(benchmark::State &state)
{
    FilledStore &filled = FilledStore::shared();
    BodyStore store(filled.folder.path(), filled.key);
    runTask(store.has(summary(0).id));
    int i = 0;
    for (auto _ : state) {
        auto details = runTask(store.details(summary(i++ % storedMails)));
        if (!details)
            state.SkipWithError("stored mail not found");
    }
}
BENCHMARK(bodyStoreWarmRead)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Rewriting a stored mail: seal, durable atomic write, index update and the limit check.
void bodyStoreWrite(benchmark::State &state)
{
    FilledStore &filled = FilledStore::shared();
    BodyStore store(filled.folder.path(), filled.key);
    runTask(store.has(summary(0).id));
    const MailDetails details = hundredKilobytes();
    int i = 0;
    for (auto _ : state)
        runTask(store.store(details, summary(i++ % storedMails)));
}
BENCHMARK(bodyStoreWrite)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The first operation of a new store builds the index from the 500 files.
void bodyStoreFirstScan(benchmark::State &state)
{
    FilledStore &filled = FilledStore::shared();
    for (auto _ : state) {
        BodyStore store(filled.folder.path(), filled.key);
        if (!runTask(store.has(summary(0).id)))
            state.SkipWithError("index lacks a stored mail");
    }
}
BENCHMARK(bodyStoreFirstScan)->UseRealTime()->Unit(benchmark::kMillisecond);

// 40 lists of 50 summaries with 160-character previews.
MailCache fortyLists()
{
    MailCache cache;
    for (int list = 0; list < 40; ++list) {
        const Folder folder{{QStringLiteral("f"), QString::number(list)}, QStringLiteral("Map %1").arg(list), Folder::Kind::custom,
            QStringLiteral("L%1").arg(list), std::nullopt};
        cache.folders.append(folder);
        QList<MailSummary> mails;
        for (int i = 0; i < MailCache::mailsPerFolder; ++i) {
            MailSummary mail = summary(list * 100 + i);
            mail.preview = QString(160, QLatin1Char('v'));
            mails.append(mail);
        }
        cache.store(mails, folder);
    }
    return cache;
}

// Sealing and opening again, and each half alone.
void cacheSealAndOpen(benchmark::State &state)
{
    const MailCache cache = fortyLists();
    const QByteArray key = Crypto::randomBytes(Crypto::keySize);
    for (auto _ : state)
        benchmark::DoNotOptimize(MailCache::open(cache.sealed(key), key));
}
BENCHMARK(cacheSealAndOpen)->UseRealTime()->Unit(benchmark::kMillisecond);

void cacheSeal(benchmark::State &state)
{
    const MailCache cache = fortyLists();
    const QByteArray key = Crypto::randomBytes(Crypto::keySize);
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.sealed(key));
}
BENCHMARK(cacheSeal)->UseRealTime()->Unit(benchmark::kMillisecond);

void cacheOpen(benchmark::State &state)
{
    const QByteArray key = Crypto::randomBytes(Crypto::keySize);
    const QByteArray sealed = fortyLists().sealed(key);
    for (auto _ : state)
        benchmark::DoNotOptimize(MailCache::open(sealed, key));
}
BENCHMARK(cacheOpen)->UseRealTime()->Unit(benchmark::kMillisecond);

void addressMatches(benchmark::State &state)
{
    static const QStringList first{QStringLiteral("Anna"), QStringLiteral("Jan"), QStringLiteral("Pieter"), QStringLiteral("Sanne"),
        QStringLiteral("Daan"), QStringLiteral("Emma"), QStringLiteral("Lars"), QStringLiteral("Noor")};
    static const QStringList last{QStringLiteral("de Vries"), QStringLiteral("Jansen"), QStringLiteral("Bakker"), QStringLiteral("Smit-Visser"),
        QStringLiteral("van Dijk"), QStringLiteral("Mulder")};
    static const QStringList domains{QStringLiteral("example.org"), QStringLiteral("ziggo.nl"), QStringLiteral("icloud.com"), QStringLiteral("uva.nl")};
    AddressSuggestions book;
    for (int i = 0; i < 5000; ++i) {
        const QString name = first[i % first.size()] + QLatin1Char(' ') + last[(i / first.size()) % last.size()];
        book.add(Address{name, QStringLiteral("%1.%2@%3").arg(first[i % first.size()].toLower()).arg(i).arg(domains[i % domains.size()])}, i % 7);
    }
    const QStringList queries{QStringLiteral("an"), QStringLiteral("jans"), QStringLiteral("vi"), QStringLiteral("zig"), QStringLiteral("pieter.1")};
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(book.matches(queries[i++ % queries.size()], {}, 8));
}
BENCHMARK(addressMatches)->Unit(benchmark::kMicrosecond);

} // namespace
