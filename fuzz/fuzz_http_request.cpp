// Feeds arbitrary bytes to the feed server's request parser, which reads whatever a local
// process sends to the loopback port.
#include "feed/HTTPRequest.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto request = HTTPRequest::parse(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (request && request->body.size() > HTTPRequest::maxBodySize)
        __builtin_trap();
    return 0;
}
