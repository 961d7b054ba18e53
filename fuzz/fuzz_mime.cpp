// libFuzzer entry point: parses the input as a message and reads every accessor.
#include "protocols/MIMEMessage.h"
#include "protocols/MIME.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const MIMEMessage message(bytes);
    qsizetype touched = 0;
    for (const auto &[name, value] : message.headers)
        touched += message.header(name).value_or(QString()).size() + value.size();
    touched += message.subject().size();
    touched += message.date() ? 1 : 0;
    for (const char *name : {"From", "To", "Cc", "Reply-To"})
        touched += message.addresses(QString::fromLatin1(name)).size();
    touched += message.html().size();
    touched += message.inline_().size();
    touched += message.attachments().size();
    for (const MIMEMessage::Part &part : message.parts) {
        touched += part.contentType().size();
        touched += part.contentID().value_or(QString()).size();
        touched += part.parameter(QStringLiteral("charset"), QStringLiteral("Content-Type")).value_or(QString()).size();
        touched += part.decoded().size();
        touched += part.text().size();
        touched += part.filename().value_or(QString()).size();
        touched += part.isAttachment() ? 1 : 0;
    }
    touched += MIME::decodeWords(QString::fromUtf8(bytes)).size();
    static volatile qsizetype sink;
    sink = touched;
    return 0;
}
