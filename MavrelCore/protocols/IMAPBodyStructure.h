#pragma once

#include "protocols/IMAPLeaf.h"
#include "protocols/IMAPTextPart.h"
#include "protocols/IMAPValue.h"

// Walks over a parsed BODYSTRUCTURE. Parts that do not fit the expected shape contribute nothing.
namespace IMAP {

// Fills each slot once, with the first text/plain and the first text/html part that is not an
// attachment, in document order. `path` is "" at the top.
void textPart(const Value &structure, const QString &path, std::optional<TextPart> &plain, std::optional<TextPart> &html);

// Appends every leaf part in document order; a message/rfc822 part is one leaf.
void leaves(const Value &structure, const QString &path, QList<Leaf> &leaves);

// A parameter list as header parameter text: "; name=\"value\"" for each pair.
QString parameters(const Value &list);

} // namespace IMAP
