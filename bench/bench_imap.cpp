#include "protocols/IMAPResponseReader.h"
#include "protocols/IMAPResponses.h"

#include <benchmark/benchmark.h>

namespace {

// A Dovecot answer to the summary FETCH, as the wire carries it: `count` responses with their
// header-fields literals, then the tagged OK.
QByteArray summaryTranscript(int count)
{
    QByteArray transcript;
    for (int i = 1; i <= count; ++i) {
        const QByteArray headers = i % 3 == 0
            ? "List-Unsubscribe: <mailto:uit@nieuws.example.nl?subject=uit>\r\nContent-Type: multipart/alternative;\r\n boundary=\"b" + QByteArray::number(i) + "\"\r\n\r\n"
            : "Content-Type: text/plain; charset=utf-8\r\n\r\n";
        transcript += "* " + QByteArray::number(i) + " FETCH (UID " + QByteArray::number(1000 + i) + " FLAGS (\\Seen"
            + (i % 5 == 0 ? " $Forwarded" : "") + ") INTERNALDATE \"" + QByteArray::number(1 + i % 28)
            + "-Mar-2024 10:" + QByteArray::number(10 + i % 50) + ":00 +0100\" ENVELOPE (\"Tue, 5 Mar 2024 10:00:00 +0100\" \"Bericht nummer "
            + QByteArray::number(i) + " over de planning van volgende week\" ((\"Anna Bakker\" NIL \"anna\" \"example.nl\")) "
            "((\"Anna Bakker\" NIL \"anna\" \"example.nl\")) ((\"Anna Bakker\" NIL \"anna\" \"example.nl\")) ((NIL NIL \"bob\" \"example.nl\")) "
            "NIL NIL NIL \"<m" + QByteArray::number(i) + "@example.nl>\") BODY[HEADER.FIELDS (LIST-UNSUBSCRIBE CONTENT-TYPE)] {"
            + QByteArray::number(headers.size()) + "}\r\n" + headers + ")\r\n";
    }
    return transcript + "S3 OK Fetch completed (0.012 + 0.000 secs).\r\n";
}

// The reader and the FETCH parsing over a transcript held in memory, in 256 KiB reads.
void summaryFetch(benchmark::State &state)
{
    const QByteArray transcript = summaryTranscript(int(state.range(0)));
    constexpr qsizetype chunk = 262144;
    for (auto _ : state) {
        IMAPResponseReader reader;
        qsizetype messages = 0;
        for (qsizetype at = 0; at < transcript.size(); at += chunk) {
            reader.append(QByteArrayView(transcript).sliced(at, std::min(chunk, transcript.size() - at)));
            QByteArray response;
            while (reader.next(response) == IMAPResponseReader::Status::response)
                messages += IMAP::message(response).has_value();
        }
        benchmark::DoNotOptimize(messages);
    }
    state.SetBytesProcessed(state.iterations() * transcript.size());
}

} // namespace

BENCHMARK(summaryFetch)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
