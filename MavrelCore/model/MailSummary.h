#pragma once

#include "model/Id.h"
#include "support/Date.h"

#include <QJsonValue>
#include <optional>

// One mail in a list.
struct MailSummary {
    Id id;
    QString subject;
    QString senderName; // may be empty
    QString senderAddress;
    Date received; // lists are ordered newest first by it
    bool unread = false;
    bool isNewsletter = false;
    bool replied = false;
    bool forwarded = false;
    bool hasAttachments = false;
    std::optional<QString> preview;

    // The sender's name, or the address when the name is empty.
    QString sender() const;

    MailSummary with(bool unread) const;

    // True when the id is a well-formed iCloud mail id.
    bool isICloud() const;

    // Reads summaries stored before the four flags existed: each missing flag is false.
    static std::optional<MailSummary> fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
    // The compact text of toJson(), written straight: lists of summaries are the bulk of the cache.
    QByteArray toJsonText() const;

    bool operator==(const MailSummary &) const = default;
};

size_t qHash(const MailSummary &mail, size_t seed = 0) noexcept;
