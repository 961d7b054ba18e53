#pragma once

#include "model/Folder.h"
#include "model/Id.h"
#include "model/MailSummary.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// The user's newsletter filing settings and the rules that apply them to one mail.
struct Feed {
    bool autoFile = true;
    QSet<QString> keepInInbox; // lower-cased senders whose mails always stay in the inbox
    QSet<QString> alwaysFeed;  // lower-cased senders whose mails always count as newsletters

    // The newsletter folder on every account.
    static QString folderName() { return Folder::newsletterName(); }

    // keepInInbox wins over the newsletter mark and over alwaysFeed.
    bool belongsInFeed(const MailSummary &mail) const;

    // The first unread mail after the current one, wrapping round; never the current mail.
    static std::optional<MailSummary> nextUnread(const std::optional<Id> &after, const QList<MailSummary> &mails);

    bool operator==(const Feed &) const = default;
};
