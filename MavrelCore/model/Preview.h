#pragma once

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

} // namespace Preview
