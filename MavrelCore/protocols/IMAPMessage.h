#pragma once

#include "model/Address.h"
#include "support/Date.h"

#include <QHashFunctions>
#include <QString>

// One mail of a list, from a summary FETCH response.
struct IMAPMessage {
    quint32 uid = 0;
    QString subject;
    Address from;
    Date received = distantPast();
    bool seen = false;
    bool answered = false;
    bool forwarded = false;
    bool isNewsletter = false;
    bool hasAttachments = false;

    // For a message without a readable INTERNALDATE.
    static constexpr Date distantPast() { return Date::distantPast; }

    bool operator==(const IMAPMessage &) const = default;
};

size_t qHash(const IMAPMessage &message, size_t seed = 0) noexcept;
