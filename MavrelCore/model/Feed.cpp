#include "model/Feed.h"

#include "support/Text.h"

#include <algorithm>

bool Feed::belongsInFeed(const MailSummary &mail) const
{
    const QString sender = Text::lower(mail.senderAddress);
    return autoFile && (mail.isNewsletter || alwaysFeed.contains(sender)) && !keepInInbox.contains(sender);
}

std::optional<MailSummary> Feed::nextUnread(const std::optional<Id> &after, const QList<MailSummary> &mails)
{
    qsizetype start = 0;
    if (after) {
        const auto current = std::find_if(mails.begin(), mails.end(), [&](const MailSummary &mail) { return mail.id == *after; });
        if (current != mails.end())
            start = (current - mails.begin()) + 1;
    }
    for (qsizetype step = 0; step < mails.size(); ++step) {
        const MailSummary &mail = mails[(start + step) % mails.size()];
        if (mail.unread && (!after || mail.id != *after))
            return mail;
    }
    return std::nullopt;
}
