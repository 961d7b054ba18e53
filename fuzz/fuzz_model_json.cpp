// Stored JSON is outside input too: a damaged cache or body file must only fail to read.
#include "model/Folder.h"
#include "model/MailDetails.h"
#include "model/MailSummary.h"
#include "support/Json.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto value = Json::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!value)
        return 0;
    if (auto details = MailDetails::fromJson(*value))
        (void)MailDetails::fromJson(details->toJson());
    if (auto mails = Json::readList<MailSummary>(*value))
        (void)Json::writeList(*mails);
    if (auto folder = Folder::fromJson(*value))
        (void)folder->displayName();
    return 0;
}
