#pragma once

#include "protocols/IMAPTextPart.h"

#include <QByteArray>
#include <QString>

// The one-line preview of the mail list.
namespace Preview {

// The longest preview, in grapheme clusters.
constexpr qsizetype maxLength = 160;

// Plain text of HTML: style, script, head and title elements and every tag become a space, and
// the few character references that mails use for spacing are decoded. Line breaks and runs of
// spaces stay; clean() collapses them.
QString strippingTags(const QString &html);

// Quoted lines and invisible characters dropped, white space collapsed, cut to maxLength.
QString clean(const QString &text);

// A preview from the first bytes of a text part, which a partial fetch may cut anywhere: a cut
// base64 group or UTF-8 character is left out rather than shown as garbage.
QString text(const QByteArray &bytes, const IMAP::TextPart &part);

} // namespace Preview
