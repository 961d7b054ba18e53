#pragma once

#include "support/Date.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct Address;

// The pieces of an outgoing message's text, apart so that each can be checked on its own.
namespace OutgoingMailWriter {

// One address for a header: bare, "\"Name\" <address>", or encoded words and <address>.
QString formatAddress(const Address &address);

// A header text unchanged when it is plain ASCII on one line, otherwise "=?utf-8?B?" words of at
// most 45 UTF-8 bytes each (never splitting a character), joined by CR LF and a blank.
QString encodedHeaderWord(const QString &text);

// "To: " or "Cc: " and the formatted addresses, folded after a ", " only where a line would
// otherwise pass 998 octets.
QByteArray addressHeader(const QByteArray &name, const QList<Address> &addresses);

// Quoted-printable UTF-8 with CR LF line ends, soft breaks after at most 75 characters, and a
// leading "." of each line escaped.
QByteArray quotedPrintable(const QString &text);

// Appends standard base64 in lines of 76 characters joined by CR LF, the last without a line end.
void appendBase64Lines(QByteArray &out, const QByteArray &data);
// How many bytes appendBase64Lines() writes for `dataSize` bytes.
qsizetype base64LinesSize(qsizetype dataSize);

// "Tue, 3 Sep 2024 14:05:09 +0200" in the local time zone, with English names.
QByteArray formatDate(Date date);

} // namespace OutgoingMailWriter
