#include "protocols/IMAPMessage.h"

size_t qHash(const IMAPMessage &message, size_t seed) noexcept
{
    return qHashMulti(seed, message.uid, message.subject, message.from, message.received, message.seen, message.answered,
        message.forwarded, message.isNewsletter, message.hasAttachments);
}
