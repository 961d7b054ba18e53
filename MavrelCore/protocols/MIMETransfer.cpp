/*
 * Decodes the two transfer encodings that change a body's bytes. Quoted-printable is lenient: an
 * escape that cannot be read stays in the output as it is. Base64 is all or nothing: strictBase64
 * gives no value at the first violation, and base64BodyDecoded turns that into an empty body. Both
 * write into a buffer sized for the largest possible result and cut it to length at the end.
 */
#include "protocols/MIME.h"
#include "protocols/MIMECoding.h"

#include <array>

namespace MIME {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

namespace {

constexpr std::array<qint8, 256> base64Values = [] {
    std::array<qint8, 256> values{};
    // Bytes outside the alphabet, "=" included, keep -1, so a single lookup both tests and
    // translates a character.
    values.fill(-1);
    const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        values[uchar(alphabet[i])] = qint8(i);
    return values;
}();

bool isAsciiSpace(uchar c)
{
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

// Length of the UTF-8 encoded Unicode white-space character at `pos` (U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000), or 0.
qsizetype unicodeSpaceLength(QByteArrayView bytes, qsizetype pos)
{
    // Reading past the end yields 0, which matches no sequence, so a character cut off by the end
    // of the text counts as no space.
    const auto at = [&](qsizetype i) { return pos + i < bytes.size() ? uchar(bytes[pos + i]) : uchar(0); };
    const uchar lead = at(0);
    if (lead == 0xC2 && (at(1) == 0x85 || at(1) == 0xA0))
        return 2;
    if (lead == 0xE1 && at(1) == 0x9A && at(2) == 0x80)
        return 3;
    if (lead == 0xE2 && at(1) == 0x80 && ((at(2) >= 0x80 && at(2) <= 0x8A) || at(2) == 0xA8 || at(2) == 0xA9 || at(2) == 0xAF))
        return 3;
    if (lead == 0xE2 && at(1) == 0x81 && at(2) == 0x9F)
        return 3;
    if (lead == 0xE3 && at(1) == 0x80 && at(2) == 0x80)
        return 3;
    return 0;
}

} // namespace

QByteArray quotedPrintableDecoded(const QByteArray &bytes)
{
    const qsizetype size = bytes.size();
    const char *in = bytes.constData();
    // Decoding never lengthens the data, since an escape of three bytes becomes one, so the input
    // size is enough.
    QByteArray out(size, Qt::Uninitialized);
    char *write = out.data();
    qsizetype i = 0;
    while (i < size) {
        const char c = in[i];
        if (c != '=') {
            *write++ = c;
            ++i;
            continue;
        }
        // "=" at the end of a line is a soft break, and both disappear. This test stands apart
        // from the CR LF one because "=\n" may be the last two bytes.
        if (i + 1 < size && in[i + 1] == '\n') {
            i += 2;
            continue;
        }
        if (i + 2 < size) {
            const char first = in[i + 1];
            const char second = in[i + 2];
            if (first == '\r' && second == '\n') {
                i += 3;
                continue;
            }
            const int high = hexValue(first);
            const int low = hexValue(second);
            // hexValue gives -1 for anything but a digit, so both must be checked before shifting.
            // "=C3" gives 12 << 4 | 3 = 195; for "=zz" only the "=" is copied and reading resumes
            // at the first "z".
            if (high >= 0 && low >= 0) {
                *write++ = char(high << 4 | low);
                i += 3;
                continue;
            }
        }
        *write++ = '=';
        ++i;
    }
    out.truncate(write - out.constData());
    return out;
}

std::optional<QByteArray> strictBase64(QByteArrayView text, Base64Spaces spaces)
{
    QByteArray out(text.size() / 4 * 3 + 3, Qt::Uninitialized);
    char *write = out.data();
    quint32 quad = 0;
    int inQuad = 0;
    int padding = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        const uchar c = uchar(text[i]);
        const qint8 value = base64Values[c];
        // Once padding has been seen no more data is accepted, so only skipped spaces can follow a
        // padded group.
        if (value >= 0 && padding == 0) {
            quad = quad << 6 | quint32(value);
            if (++inQuad == 4) {
                *write++ = char(quad >> 16);
                *write++ = char(quad >> 8);
                *write++ = char(quad);
                inQuad = 0;
                quad = 0;
            }
            ++i;
        } else if (c == '=' && inQuad >= 2) {
            ++padding;
            ++inQuad;
            ++i;
            if (inQuad == 4) {
                if (padding > 2)
                    return std::nullopt;
                // Shifts zeros into the places the padding holds, so that the bytes line up as in
                // a full group. "TQ==" collects 19 << 6 | 16 = 1232; shifted by 12 and then right
                // by 16 this is 77, the letter "M".
                quad <<= 6 * padding;
                *write++ = char(quad >> 16);
                if (padding == 1)
                    *write++ = char(quad >> 8);
                inQuad = 0;
            } else if (inQuad > 4) {
                return std::nullopt;
            }
        } else if (spaces == Base64Spaces::Skip && isAsciiSpace(c)) {
            ++i;
        } else if (spaces == Base64Spaces::Skip && c >= 0x80) {
            const qsizetype length = unicodeSpaceLength(text, i);
            if (length == 0)
                return std::nullopt;
            i += length;
        } else {
            return std::nullopt;
        }
    }
    // A group cut short is an error, so "TQ" without its padding fails, while empty text succeeds
    // with an empty result.
    if (inQuad != 0)
        return std::nullopt;
    out.truncate(write - out.constData());
    return out;
}

QByteArray base64BodyDecoded(QByteArrayView bytes)
{
    // The caller cannot tell a broken body from an empty one.
    return strictBase64(bytes, Base64Spaces::Skip).value_or(QByteArray());
}

} // namespace MIME
