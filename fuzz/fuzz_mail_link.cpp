// libFuzzer entry point: the URLs other programs hand over (mail links and mailto URLs), read
// as text the way an opened URL arrives. What a link reads as must survive being written again,
// and no recipient that a mailto URL gives may carry a line break into a header.
#include "icloud/ICloudMail.h"
#include "model/Compose.h"
#include "model/MailLink.h"
#include "model/Mailto.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void readMailLink(const QUrl &url)
{
    if (const auto id = MailLink::mailId(url)) {
        const auto written = MailLink::kelv(*id, std::nullopt);
        check(written && MailLink::mailId(*written) == id);
    }
    if (const auto target = MailLink::icloudTarget(url)) {
        // An account's address holds no "/", which ends the user in an iCloud id.
        if (!target->user.contains(u'/')) {
            const auto written = MailLink::kelvICloud(ICloudMail::mailId(target->user, target->folder, target->uid), target->messageId);
            // An empty Message-ID is written as none.
            MailLink::ICloudTarget expected = *target;
            if (expected.messageId && expected.messageId->isEmpty())
                expected.messageId.reset();
            check(written && MailLink::icloudTarget(*written) == expected);
        }
    }
}

void readMailto(const QUrl &url)
{
    const auto compose = Mailto::compose(url);
    if (!compose)
        return;
    for (const QString *field : {&compose->to, &compose->cc, &compose->bcc}) {
        for (const Address &address : Compose::parseAddresses(*field).value_or(QList<Address>()))
            check(!address.address.contains(u'\r') && !address.address.contains(u'\n') && !address.address.contains(QChar(0)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QUrl &url : {QUrl(text), QUrl(text, QUrl::StrictMode)}) {
        readMailLink(url);
        readMailto(url);
    }
    if (const auto decoded = MailLink::unbase64url(text))
        check(MailLink::unbase64url(MailLink::base64url(*decoded)) == decoded);
    return 0;
}
