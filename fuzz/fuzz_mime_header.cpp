// libFuzzer entry point: the MIME header decoders alone (encoded words, parameters with their
// RFC 2231 forms, address lists, dates), so that their branches are not diluted by whole messages.
#include "protocols/MIME.h"
#include "protocols/MIMEMessage.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString value = MIME::lossyText(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    qsizetype touched = MIME::decodeWords(value).size();
    for (const char *name : {"charset", "boundary", "name", "filename"})
        touched += MIME::parameter(QString::fromLatin1(name), value).value_or(QString()).size();
    for (const Address &address : MIME::parseAddresses(value))
        touched += address.name.size() + address.address.size();
    touched += MIME::parseAddress(value) ? 1 : 0;
    if (const auto date = MIME::parseDate(value)) {
        if (!std::isfinite(date->secondsSince1970()))
            __builtin_trap();
    }
    static volatile qsizetype sink;
    sink = touched;
    return 0;
}
