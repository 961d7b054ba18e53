#include "feed/FeedRouter.h"
#include "feed_load/MemoryFeedProvider.h"
#include "support/RunTask.h"

#include <benchmark/benchmark.h>

namespace {

// The work of one GET /feed/items over 500 newsletters without the sockets: parsing the
// request, routing it, writing the items and the response. bench/feed_load.sh measures the
// whole server under load.
void feedItemsAnswer(benchmark::State &state)
{
    const QString token = QStringLiteral("bench-token");
    const FeedRouter router(token, std::make_shared<MemoryFeedProvider>(500));
    const QByteArray request = "GET /feed/items HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token.toLatin1()
        + "\r\nConnection: close\r\n\r\n";
    for (auto _ : state) {
        const HTTPResponse response = runTask(router.handle(*HTTPRequest::parse(request)));
        benchmark::DoNotOptimize(response.serialized());
    }
}
BENCHMARK(feedItemsAnswer)->Unit(benchmark::kMicrosecond);

} // namespace
