#pragma once

#include <QString>

// Text helpers that count what a reader sees: grapheme clusters, not UTF-16 units.
namespace Text {

qsizetype graphemeCount(const QString &text);

// The first `count` grapheme clusters of `text` (all of it when it is shorter).
QString graphemePrefix(const QString &text, qsizetype count);

// The first grapheme cluster, or an empty text.
QString firstGrapheme(const QString &text);

// Full Unicode case mapping (it may lengthen the text: "ß" upper-cases to "SS").
QString upper(const QString &text);
QString lower(const QString &text);

// Tab and the Unicode space separators (general category Zs); line breaks are not among them.
bool isHorizontalSpace(QChar c);

// The text without horizontal white space at either end; line breaks stay.
QStringView trimmedSpaces(QStringView text);

} // namespace Text
