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

} // namespace MIME
