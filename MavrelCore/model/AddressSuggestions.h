#pragma once

#include "model/Address.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// A weighted book of addresses for completing recipient fields, and the operations on the text
// of such a field. The caller's weights decide the order; a stored name is never replaced by
// another one, so the first source that names an address wins.
class AddressSuggestions {
public:
    struct Entry {
        Address address;
        qint64 weight = 0;
        QString lowerName; // the name lower-cased, kept so that matching allocates nothing per entry
    };

    // By lower-cased address.
    const QHash<QString, Entry> &entries() const { return m_entries; }

    // Room for this many addresses, so that a rebuild does not grow the book step by step.
    void reserve(qsizetype count);
    // Invalid addresses and automated senders (noreply, mailer-daemon, bounces) are left out.
    void add(const Address &address, qint64 weight);
    // The entries whose name, a word of the name, address or domain begins with the typed text,
    // best first; a match on the whole name or address counts 1000 more.
    QList<Address> matches(const QString &typed, const QSet<QString> &excluding, qsizetype limit) const;

    // The fragment being typed: the field after its last comma, trimmed.
    static QString query(const QString &field);
    // The field with its fragment replaced by the chosen address and ", ".
    static QString completing(const QString &field, const Address &chosen);
    // The lower-cased addresses complete before the fragment; none when any does not parse.
    static QSet<QString> present(const QString &field);

private:
    QHash<QString, Entry> m_entries;
};
