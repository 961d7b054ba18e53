#pragma once

#include "model/Address.h"
#include "model/MailAttachment.h"
#include "model/Unsubscribe.h"
#include "support/Date.h"

#include <QList>
#include <QUrl>
#include <optional>

// An opened mail. The counts, the tracker-free body and the newsletter judgement come from the
// web client's sanitizer; they are carried, stored and shown, never computed here.
struct MailDetails {
    QString html; // the body as HTML, in the form in which it is shown
    bool hasExternalContent = false;
    std::optional<Date> sent;
    QList<Address> to;
    QList<Address> cc;
    QList<Address> replyTo;
    QList<MailAttachment> attachments;
    QList<Id> allAttachmentIds; // every attachment of the mail, for forwarding
    qint64 remoteImages = 0;
    qint64 trackers = 0;
    qint64 cleanedLinks = 0;
    std::optional<Unsubscribe> unsubscribe;
    std::optional<QString> htmlWithoutTrackers;
    bool looksLikeNewsletter = false;
    std::optional<QUrl> bodyUnsubscribe;
    std::optional<QString> preview;
    bool isDraft = false;
    std::optional<bool> imagesPending; // true while inline images still have to be fetched

    // Strict: every field but the optional ones must be present.
    static std::optional<MailDetails> fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};
