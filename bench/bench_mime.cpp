// GLib's headers use "signals" as a name, which Qt defines as a keyword: GMime comes first.
#ifdef MAVREL_HAVE_GMIME
#include <gmime/gmime.h>
#endif

#include "protocols/MIMEMessage.h"
#include "protocols/OutgoingMail.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <malloc.h>
#include <random>

// Heap accounting for the memory figures: every malloc family call of the process passes here,
// and while counting is on, the live and peak bytes are tracked.
extern "C" {
// glibc's own entry points. The replacements below forward to them, because calling malloc or free
// by name from inside a replacement would recurse without end.
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
}

namespace {

// Off except around the code being measured, so other benchmarks pay only for one relaxed load per
// call. All three are atomic because the replacements run on whichever thread allocates.
std::atomic<bool> counting{false};
std::atomic<qint64> liveBytes{0};
std::atomic<qint64> peakBytes{0};

// Counts the usable size rather than the requested one: noteRelease can read that same figure back
// from the block, so no table of sizes is needed.
void noteAllocation(void *pointer)
{
    if (!pointer || !counting.load(std::memory_order_relaxed))
        return;
    // The atomic += yields this thread's own new total, so the peak is compared with a value that
    // really occurred, even when threads allocate at once.
    const qint64 live = liveBytes += qint64(malloc_usable_size(pointer));
    qint64 peak = peakBytes.load();
    // A failed exchange reloads peak with the current value, so the loop ends once this total is
    // stored or another thread has stored one at least as high.
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
}

// Must run before the block goes back to glibc, since malloc_usable_size reads the block's own
// bookkeeping.
void noteRelease(void *pointer)
{
    if (pointer && counting.load(std::memory_order_relaxed))
        liveBytes -= qint64(malloc_usable_size(pointer));
}

} // namespace

extern "C" {
// Neither this nor the note functions may allocate, or the call would re-enter itself.
void *malloc(size_t size)
{
    void *pointer = __libc_malloc(size);
    noteAllocation(pointer);
    return pointer;
}

void *calloc(size_t count, size_t size)
{
    void *pointer = __libc_calloc(count, size);
    noteAllocation(pointer);
    return pointer;
}

// The old size is read first because the call may free or move the block. A null old pointer
// passes through noteRelease uncounted, as does a null result through noteAllocation.
void *realloc(void *old, size_t size)
{
    noteRelease(old);
    void *pointer = __libc_realloc(old, size);
    noteAllocation(pointer);
    return pointer;
}

void free(void *pointer)
{
    noteRelease(pointer);
    __libc_free(pointer);
}
}

namespace {

// The buffer can start uninitialized because the loop overwrites every byte. The low eight bits of
// each draw are kept.
QByteArray randomBytes(std::mt19937 &random, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(random());
    return bytes;
}

// Words are followed by a space, except each fourteenth (i = 13, 27, ...), which ends its line.
// The accented words and the euro sign take several bytes in UTF-8, and "=" is the escape
// character of quoted-printable.
QString prose(std::mt19937 &random, int words)
{
    static const QStringList vocabulary = {"de", "vergadering", "is", "verplaatst", "naar", "donderdag", "café", "über",
                                           "offerte", "=", "factuur", "bijlage", "groet", "€", "morgen", "lijst"};
    QString text;
    for (int i = 0; i < words; ++i) {
        text += vocabulary[int(random() % vocabulary.size())];
        text += i % 14 == 13 ? u'\n' : u' ';
    }
    return text;
}

// At least 1,000 varied messages: plain text, single HTML, text and HTML alternatives, and
// mixed messages with base64 attachments of 10 to 200 KB.
const QList<QByteArray> &corpus()
{
    // Built once, on the first call, and shared by reference after that. The fixed seed gives each
    // run the same messages, so figures from different runs can be compared.
    static const QList<QByteArray> messages = [] {
        std::mt19937 random(2024);
        QList<QByteArray> list;
        for (int i = 0; i < 1200; ++i) {
            const QString text = prose(random, 200 + int(random() % 1500));
            // Each kind gets 300 of the 1,200 messages: remainder 2 gives alternatives without
            // attachments, remainder 3 the same with attachments.
            switch (i % 4) {
            case 0:
                list.append("From: a@example.nl\r\nTo: b@example.nl\r\nSubject: tekst\r\nContent-Type: text/plain; charset=utf-8\r\n"
                            "Content-Transfer-Encoding: 8bit\r\n\r\n" + text.toUtf8().replace("\n", "\r\n"));
                break;
            case 1:
                // Escaping comes before the replacement, which would otherwise have its own
                // paragraph tags escaped. Each newline of the prose closes one paragraph and opens
                // the next.
                list.append("From: a@example.nl\r\nSubject: html\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<html><body><p>"
                            + text.toHtmlEscaped().toUtf8().replace("\n", "</p>\r\n<p>") + "</p></body></html>\r\n");
                break;
            default: {
                QList<OutgoingMail::Attachment> attachments;
                if (i % 4 == 3) {
                    // The bound is drawn anew before each round: the first always runs, the second
                    // for two draws in three, the third for one in three, and a fourth cannot.
                    // That leaves one to three attachments, each of 10,000 to 199,999 bytes.
                    for (unsigned a = 0; a < 1 + random() % 3; ++a)
                        attachments.append({QStringLiteral("bijlage.bin"), "application/octet-stream",
                                            randomBytes(random, 10000 + random() % 190000)});
                }
                const OutgoingMail mail({"Anna", "anna@example.nl"}, {{"", "bob@example.nl"}}, {}, {}, QStringLiteral("Overleg"),
                                        text, QStringLiteral("<p>") + text.toHtmlEscaped() + QStringLiteral("</p>"), attachments, std::nullopt);
                list.append(mail.rfc822());
            }
            }
        }
        return list;
    }();
    return messages;
}

qint64 corpusBytes()
{
    qint64 total = 0;
    for (const QByteArray &message : corpus())
        total += message.size();
    return total;
}

// Parsing plus the transfer decoding of every leaf part, no charset conversion.
void parseCorpusMavrel(benchmark::State &state)
{
    // Fetched before the loop so that building the corpus on first use is not timed.
    const auto &messages = corpus();
    for (auto _ : state) {
        for (const QByteArray &bytes : messages) {
            const MIMEMessage message(bytes);
            for (const MIMEMessage::Part &part : message.parts)
                benchmark::DoNotOptimize(part.decoded());
        }
    }
    // Throughput is measured against the encoded input, not the decoded output.
    state.SetBytesProcessed(state.iterations() * corpusBytes());
}
BENCHMARK(parseCorpusMavrel)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

#ifdef MAVREL_HAVE_GMIME
// Called for each object in the message tree. Multiparts and embedded messages are not GMimePart
// and are skipped. The content is borrowed from the part, so it is not unreferenced here; writing
// it to the stream undoes the transfer encoding.
void decodeGMimePart(GMimeObject *, GMimeObject *part, gpointer sink)
{
    if (!GMIME_IS_PART(part))
        return;
    if (GMimeDataWrapper *content = g_mime_part_get_content(GMIME_PART(part)))
        g_mime_data_wrapper_write_to_stream(content, static_cast<GMimeStream *>(sink));
}

void parseCorpusGMime(benchmark::State &state)
{
    g_mime_init();
    const auto &messages = corpus();
    // One null stream takes all decoded output and discards it, so the decoding is timed without
    // the cost of storing its result.
    GMimeStream *sink = g_mime_stream_null_new();
    for (auto _ : state) {
        for (const QByteArray &bytes : messages) {
            GMimeStream *stream = g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size()));
            GMimeParser *parser = g_mime_parser_new_with_stream(stream);
            GMimeMessage *message = g_mime_parser_construct_message(parser, nullptr);
            // Null when no message could be constructed; the parser and stream still have to be
            // released then.
            if (message) {
                g_mime_message_foreach(message, decodeGMimePart, sink);
                g_object_unref(message);
            }
            g_object_unref(parser);
            g_object_unref(stream);
        }
    }
    g_object_unref(sink);
    state.SetBytesProcessed(state.iterations() * corpusBytes());
}
BENCHMARK(parseCorpusGMime)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
#endif

QByteArray messageOfSize(qsizetype attachmentBytes)
{
    std::mt19937 random(25);
    const OutgoingMail mail({"Anna", "anna@example.nl"}, {{"", "bob@example.nl"}}, {}, {}, QStringLiteral("Groot"),
                            QStringLiteral("Zie bijlage."), QStringLiteral("<p>Zie bijlage.</p>"),
                            {{QStringLiteral("film.bin"), "application/octet-stream", randomBytes(random, attachmentBytes)}}, std::nullopt);
    return mail.rfc822();
}

// The heap a parse holds beyond its input at its peak, as a multiple of the input size.
void parsePeakHeap(benchmark::State &state)
{
    // Base64 turns three bytes into four, so 18,750,000 attachment bytes become 25,000,000
    // characters, before line breaks and headers. Made while counting is off, the input stays out
    // of the figure.
    const QByteArray input = messageOfSize(25 * 1000 * 1000 * 3 / 4);
    double ratio = 0;
    for (auto _ : state) {
        // Both totals are cleared before counting starts, so each iteration finds its own peak.
        liveBytes = 0;
        peakBytes = 0;
        counting = true;
        {
            // The inner scope destroys the message while counting is still on, so its releases are
            // subtracted too.
            const MIMEMessage message(input);
            benchmark::DoNotOptimize(message.parts.size());
        }
        counting = false;
        ratio = double(peakBytes.load()) / double(input.size());
    }
    state.counters["inputMB"] = double(input.size()) / 1e6;
    state.counters["peakHeapPerInput"] = ratio;
}
BENCHMARK(parsePeakHeap)->Unit(benchmark::kMillisecond)->Iterations(3);

// Writing a message with one attachment: 1 MB and 25 MB of output, for the time per byte.
void writeMessage(benchmark::State &state)
{
    std::mt19937 random(7);
    const OutgoingMail mail({"Anna", "anna@example.nl"}, {{"", "bob@example.nl"}}, {}, {}, QStringLiteral("Groot"),
                            QStringLiteral("Zie bijlage."), QStringLiteral("<p>Zie bijlage.</p>"),
                            {{QStringLiteral("film.bin"), "application/octet-stream", randomBytes(random, state.range(0) * 3 / 4)}},
                            std::nullopt);
    qint64 written = 0;
    for (auto _ : state) {
        const QByteArray message = mail.rfc822();
        written += message.size();
        benchmark::DoNotOptimize(message.constData());
    }
    state.SetBytesProcessed(written);
}
BENCHMARK(writeMessage)->Arg(1000 * 1000)->Arg(25 * 1000 * 1000)->Unit(benchmark::kMillisecond);

} // namespace
