#pragma once

#include "model/Address.h"
#include "protocols/IMAPFolder.h"
#include "protocols/IMAPMessage.h"
#include "protocols/IMAPValue.h"
#include "support/Date.h"

#include <QMap>

// Readers of whole untagged responses. None of them fails: a response that does not fit gives
// no result.
namespace IMAP {

// The items of a "* n FETCH (...)" response by upper-cased name.
using FetchItems = QMap<QString, Value>;
std::optional<FetchItems> fetchItems(const QByteArray &response);

// The item UID as a decimal 32-bit number.
std::optional<quint32> uid(const FetchItems &items);

// A summary FETCH response (UID FLAGS INTERNALDATE ENVELOPE and the fetched header fields).
std::optional<IMAPMessage> message(const QByteArray &response);

// An ENVELOPE address (name, route, mailbox, host).
std::optional<Address> address(const Value &value);

// An INTERNALDATE such as " 7-Mar-2024 09:05:00 +0100".
std::optional<Date> parseInternalDate(const QString &text);

// A "* LIST (attributes) delimiter name" response.
std::optional<IMAPFolder> folder(const QByteArray &response);

} // namespace IMAP
