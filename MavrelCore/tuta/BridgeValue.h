#pragma once

#include "model/Address.h"
#include "model/Folder.h"
#include "model/Id.h"
#include "model/MailAttachment.h"
#include "model/MailDetails.h"
#include "model/MailSummary.h"
#include "model/Unsubscribe.h"
#include "support/Date.h"

#include <QByteArray>
#include <QJsonValue>
#include <QUrl>
#include <optional>

// Readers of the loosely typed values that the web client answers with, and of the Tuta entities
// inside them. A missing value is QJsonValue::Undefined, a script null QJsonValue::Null. The
// readers never fail: what lacks a required part gives no result, every other field its default.
namespace BridgeValue {

// Mails without a date get it and sort last.
inline constexpr Date distantPast = Date::distantPast;

// {"$date": milliseconds since 1970}.
std::optional<Date> date(const QJsonValue &value);

// {"$bytes": standard base64 with padding}; any other character or a wrong length gives nothing.
std::optional<QByteArray> bytes(const QJsonValue &value);
QJsonValue bytesValue(const QByteArray &data);

// "1" or "true" in any case, or a non-zero number; everything else is false.
bool bool_(const QJsonValue &value);

// The kind of a value, for logs: "nil", "null", "bool", "number", "string" or "other".
QString typeName(const QJsonValue &value);

// A Tuta id: a list of exactly two texts, [list id, element id].
std::optional<Id> idPair(const QJsonValue &value);

// The elements of a list that are ids, in order; anything but a list gives none.
QList<Id> idList(const QJsonValue &value);

std::optional<Address> address(const QJsonValue &value);
std::optional<MailAttachment> attachment(const QJsonValue &value);
std::optional<Unsubscribe> unsubscribe(const QJsonValue &value);

// An "http" or "https" URL text.
std::optional<QUrl> webURL(const QJsonValue &value);

// A Tuta mail set.
std::optional<Folder> folder(const QJsonValue &value);

// A Tuta mail entity.
std::optional<MailSummary> mailSummary(const QJsonValue &value);

// The answer of the shim's "mailDetails".
std::optional<MailDetails> mailDetails(const QJsonValue &value);

} // namespace BridgeValue
