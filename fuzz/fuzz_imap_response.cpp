// libFuzzer entry point: arbitrary server bytes through the response reader and every parser
// of a response. Nothing may crash, hang or read out of bounds.
#include "protocols/IMAPBodyStructure.h"
#include "protocols/IMAPMailboxName.h"
#include "protocols/IMAPResponseReader.h"
#include "protocols/IMAPResponses.h"

#include <cstddef>
#include <cstdint>

namespace {

void parse(const QByteArray &response)
{
    IMAP::message(response);
    if (const auto folder = IMAP::folder(response))
        IMAP::encodeMailbox(folder->name);
    const auto items = IMAP::fetchItems(response);
    if (!items)
        return;
    const IMAP::Value structure = items->value(QStringLiteral("BODYSTRUCTURE"));
    std::optional<IMAP::TextPart> plain;
    std::optional<IMAP::TextPart> html;
    IMAP::textPart(structure, QString(), plain, html);
    QList<IMAP::Leaf> leaves;
    IMAP::leaves(structure, QString(), leaves);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Small bounds, so that the fuzzer reaches the refusals too. The first byte splits the input
    // into two reads, as the network would.
    IMAPResponseReader reader(4096, 65536);
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = bytes.isEmpty() ? 0 : qsizetype(uchar(bytes.front())) % (bytes.size() + 1);
    for (const QByteArrayView chunk : {bytes.first(split), bytes.sliced(split)}) {
        reader.append(chunk);
        QByteArray response;
        IMAPResponseReader::Status status;
        while ((status = reader.next(response)) == IMAPResponseReader::Status::response)
            parse(response);
        if (status == IMAPResponseReader::Status::tooLarge)
            return 0;
    }
    return 0;
}
