#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <optional>

namespace MIME {

inline bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The text without blanks and tabs at either end.
inline QStringView trimmedBlanks(QStringView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// 0 to 15 for a hexadecimal digit of either case, otherwise -1.
int hexValue(char c);

enum class Base64Spaces { Skip, Refuse };

// Standard base64, strictly: the 64 characters of the alphabet, "=" only at the end, a length
// that is a multiple of 4. White space is skipped only when asked for. No result when it does
// not decode.
std::optional<QByteArray> strictBase64(QByteArrayView text, Base64Spaces spaces);

} // namespace MIME
