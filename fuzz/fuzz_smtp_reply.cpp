// libFuzzer entry point: arbitrary server bytes through the SMTP reply reader the client uses.
#include "protocols/SMTPReplyReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Small bounds, so that the fuzzer reaches the refusals too. The first byte splits the input
    // into two reads, as the network would.
    constexpr qsizetype maximumLineBytes = 512;
    constexpr int maximumLines = 16;
    SMTPReplyReader reader(maximumLineBytes, maximumLines);
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = bytes.isEmpty() ? 0 : qsizetype(uchar(bytes.front())) % (bytes.size() + 1);
    for (const QByteArrayView chunk : {bytes.first(split), bytes.sliced(split)}) {
        reader.append(chunk);
        SMTPReplyReader::Reply reply;
        SMTPReplyReader::Status status;
        while ((status = reader.next(reply)) == SMTPReplyReader::Status::reply) {
            // A reply is a three-digit code and at most the bounded lines.
            if (reply.code < 0 || reply.code > 999 || reply.text.size() > maximumLines * maximumLineBytes)
                __builtin_trap();
        }
        if (status == SMTPReplyReader::Status::malformed)
            return 0;
        if (reader.unread().size() > maximumLineBytes + 1)
            __builtin_trap();
    }
    return 0;
}
