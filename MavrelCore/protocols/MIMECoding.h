#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace MIME {

// 0 to 15 for a hexadecimal digit of either case, otherwise -1.
int hexValue(char c);

enum class Base64Spaces { Skip, Refuse };

// Standard base64, strictly: the 64 characters of the alphabet, "=" only at the end, a length
// that is a multiple of 4. White space is skipped only when asked for. No result when it does
// not decode.
std::optional<QByteArray> strictBase64(QByteArrayView text, Base64Spaces spaces);

} // namespace MIME
