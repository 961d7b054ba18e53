// Stored JSON is outside input too: a damaged cache or body file must only fail to read.
#include "model/BodyStore.h"
#include "model/Folder.h"
#include "model/MailCache.h"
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
    if (auto entry = BodyStore::Entry::fromJson(*value))
        (void)BodyStore::Entry::fromJson(entry->toJson());
    if (auto mails = Json::readList<MailSummary>(*value))
        (void)Json::writeList(*mails);
    if (auto folder = Folder::fromJson(*value))
        (void)folder->displayName();
    // What the cache reads back must read the same after it is written again.
    if (auto cache = MailCache::fromJson(*value)) {
        if (MailCache::fromJson(cache->toJson()) != cache)
            __builtin_trap();
    }
    return 0;
}
