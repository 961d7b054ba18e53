#pragma once

#include <QByteArrayView>
#include <QString>

namespace Utf8 {

// Decodes UTF-8, writing one U+FFFD for each maximal invalid subpart (the Unicode and WHATWG
// practice), so a truncated sequence costs one replacement character, not one per byte.
QString decodeLossy(QByteArrayView bytes);

// True when the bytes are entirely valid UTF-8.
bool isValid(QByteArrayView bytes);

} // namespace Utf8
