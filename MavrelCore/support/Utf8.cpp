#include "support/Utf8.h"

namespace Utf8 {
namespace {

constexpr char32_t replacement = 0xFFFD;

// Length of the valid sequence at `pos`, or the length of its maximal invalid subpart negated
// (at least one byte).
qsizetype sequenceAt(QByteArrayView bytes, qsizetype pos, char32_t &codePoint)
{
    const auto byte = [&](qsizetype i) { return uchar(bytes[i]); };
    const uchar lead = byte(pos);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    int length;
    uchar low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F; // nothing above U+10FFFF
    } else {
        return -1;
    }
    char32_t value = lead & (0xFF >> (length + 1));
    for (int i = 1; i < length; ++i) {
        if (pos + i >= bytes.size())
            return -i;
        const uchar next = byte(pos + i);
        const uchar min = i == 1 ? low : 0x80;
        const uchar max = i == 1 ? high : 0xBF;
        if (next < min || next > max)
            return -i;
        value = (value << 6) | (next & 0x3F);
    }
    codePoint = value;
    return length;
}

void appendCodePoint(QString &text, char32_t codePoint)
{
    if (codePoint < 0x10000) {
        text.append(QChar(char16_t(codePoint)));
    } else {
        text.append(QChar(QChar::highSurrogate(codePoint)));
        text.append(QChar(QChar::lowSurrogate(codePoint)));
    }
}

} // namespace

QString decodeLossy(QByteArrayView bytes)
{
    if (isValid(bytes))
        return QString::fromUtf8(bytes);
    QString result;
    result.reserve(bytes.size());
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        char32_t codePoint = 0;
        const qsizetype length = sequenceAt(bytes, pos, codePoint);
        if (length > 0) {
            appendCodePoint(result, codePoint);
            pos += length;
        } else {
            appendCodePoint(result, replacement);
            pos += -length;
        }
    }
    return result;
}

bool isValid(QByteArrayView bytes)
{
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        char32_t codePoint = 0;
        const qsizetype length = sequenceAt(bytes, pos, codePoint);
        if (length < 0)
            return false;
        pos += length;
    }
    return true;
}

} // namespace Utf8
