#include "protocols/IMAPMailboxName.h"

#include <gtest/gtest.h>

namespace {

TEST(IMAPMailboxName, Decodes)
{
    const struct {
        QString sent;
        QString shown;
    } cases[] = {
        {u"&AMk-t&AOk-"_qs, u"Été"_qs},
        {u"&-"_qs, u"&"_qs},
        {u"Sent&-Received"_qs, u"Sent&Received"_qs},
        {u"Caf&JgM"_qs, u"Caf&JgM"_qs},            // no closing "-"
        {u"a&!!!-b"_qs, u"a&!!!-b"_qs},            // not base64
        {u"&AGE-"_qs, u"a"_qs},
        {u"&AA-"_qs, u"&AA-"_qs},                  // an odd number of bytes
        {u"&2D0-"_qs, u"&2D0-"_qs},                // an unpaired surrogate
        {u"&2D3eAA-"_qs, u"\U0001F600"_qs},        // a pair
        {u"&ZeVnLIqe-/Sub"_qs, u"日本語/Sub"_qs},
        {u"Re&AwE-sume&AwE-"_qs, u"Re\u0301sume\u0301"_qs},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IMAP::decodeMailbox(c.sent), c.shown) << c.sent.toStdString();
}

TEST(IMAPMailboxName, EncodesByCodePoint)
{
    const struct {
        QString shown;
        QString sent;
    } cases[] = {
        {u"Été"_qs, u"&AMk-t&AOk-"_qs},
        {u"Één"_qs, u"&AMkA6Q-n"_qs},
        {u"R&D"_qs, u"R&-D"_qs},
        {u"日本語"_qs, u"&ZeVnLIqe-"_qs},
        {u"Plain ASCII [1]"_qs, u"Plain ASCII [1]"_qs},
        // Combining marks are runs of their own, the form Dovecot accepts and lists.
        {u"Re\u0301sume\u0301"_qs, u"Re&AwE-sume&AwE-"_qs},
        {u"a\r\nb"_qs, u"a&AA0ACg-b"_qs},
        {u"\U0001F600"_qs, u"&2D3eAA-"_qs},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IMAP::encodeMailbox(c.shown), c.sent) << c.shown.toStdString();
        EXPECT_EQ(IMAP::decodeMailbox(c.sent), c.shown) << c.sent.toStdString();
    }
}

} // namespace
