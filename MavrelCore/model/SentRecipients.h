#pragma once

#include "model/Address.h"
#include "support/Date.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// The people the user sent mail to: one entry per address, how often and when last.
struct SentRecipients {
    struct Entry {
        QString name;    // the name last given; may be empty
        QString address; // as first recorded, case kept
        qint64 count = 0;
        Date last;

        static std::optional<Entry> fromJson(const QJsonValue &value);
        QJsonValue toJson() const;

        bool operator==(const Entry &) const = default;
    };

    static constexpr qsizetype limit = 500;

    QList<Entry> entries; // in order of first use, until the limit trims them newest first

    // Records one send; invalid addresses are passed over.
    void add(const QList<Address> &addresses, Date at);

    static std::optional<SentRecipients> fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    // The stored record; an empty one when the data do not read, so a bad record never stops a start.
    static SentRecipients fromData(const QByteArray &data);
    QByteArray toData() const;

    bool operator==(const SentRecipients &) const = default;
};
