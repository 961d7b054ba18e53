#include "protocols/MIME.h"
#include "support/Utf8.h"

#include <unicode/ucnv.h>

#include <memory>

namespace MIME {
namespace {

struct ConverterClose {
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterClose>;

// A charset name as ICU takes it: printable ASCII only, so that a name from a header can never
// reach ICU's default converter (the empty name) or be cut short by a NUL.
std::optional<QByteArray> converterName(const QString &charset)
{
    if (charset.isEmpty())
        return std::nullopt;
    for (const QChar c : charset) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
            return std::nullopt;
    }
    return charset.toLatin1();
}

// The bytes in the named charset, or no result when ICU does not know the name or the bytes are
// not valid in it.
std::optional<QString> decodeInCharset(const QByteArray &bytes, const QString &charset)
{
    const auto name = converterName(charset);
    if (!name)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name->constData(), &status));
    if (U_FAILURE(status) || !converter)
        return std::nullopt;
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    QString text(bytes.size() * 2 + 16, Qt::Uninitialized);
    int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(text.data()), int32_t(text.size()),
                                   bytes.constData(), int32_t(bytes.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        ucnv_reset(converter.get());
        text.resize(length);
        length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(text.data()), int32_t(text.size()),
                               bytes.constData(), int32_t(bytes.size()), &status);
    }
    if (U_FAILURE(status))
        return std::nullopt;
    text.truncate(length);
    return text;
}

} // namespace

QString text(const QByteArray &bytes, const std::optional<QString> &charset)
{
    const QString name = charset ? charset->toLower() : QStringLiteral("utf-8");
    // ICU counts sizes in 32 bits; anything larger is read as UTF-8.
    if (name != u"utf-8" && name != u"us-ascii" && bytes.size() < (1 << 29)) {
        if (auto decoded = decodeInCharset(bytes, name))
            return *decoded;
    }
    if (Utf8::isValid(bytes))
        return QString::fromUtf8(bytes);
    return lossyText(bytes);
}

QString lossyText(const QByteArray &bytes)
{
    return Utf8::decodeLossy(bytes);
}

} // namespace MIME
