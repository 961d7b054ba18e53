#include "model/QuoteDateStyle.h"

#include <unicode/udat.h>
#include <unicode/udatpg.h>

#include <memory>
#include <optional>

namespace {

struct PatternGeneratorCloser {
    void operator()(UDateTimePatternGenerator *generator) const { udatpg_close(generator); }
};
struct DateFormatCloser {
    void operator()(UDateFormat *format) const { udat_close(format); }
};

// ICU's pattern for the skeleton in this locale; nothing when ICU does not know the locale.
std::optional<QString> bestPattern(const QByteArray &localeId, const QString &skeleton)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateTimePatternGenerator, PatternGeneratorCloser> generator(udatpg_open(localeId.constData(), &status));
    if (U_FAILURE(status))
        return std::nullopt;
    char16_t pattern[128];
    const int32_t length = udatpg_getBestPattern(generator.get(), reinterpret_cast<const UChar *>(skeleton.utf16()), int32_t(skeleton.size()), pattern, 128, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    return QString::fromUtf16(pattern, length);
}

} // namespace

QuoteDateStyle::QuoteDateStyle(const QLocale &locale, const QTimeZone &timeZone, QStringView skeleton)
    : m_locale(locale)
    , m_timeZone(timeZone)
    , m_skeleton(skeleton.toString())
{
}

QString QuoteDateStyle::fallback(Date date) const
{
    return m_locale.toString(date.toDateTime().toTimeZone(m_timeZone), QLocale::ShortFormat);
}

QString QuoteDateStyle::format(Date date) const
{
    const QByteArray localeId = m_locale.name().toLatin1();
    const auto pattern = bestPattern(localeId, m_skeleton);
    if (!pattern)
        return fallback(date);
    const QString zone = QString::fromLatin1(m_timeZone.isValid() ? m_timeZone.id() : QByteArrayLiteral("UTC"));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateFormat, DateFormatCloser> formatter(udat_open(UDAT_PATTERN, UDAT_PATTERN, localeId.constData(),
        reinterpret_cast<const UChar *>(zone.utf16()), int32_t(zone.size()), reinterpret_cast<const UChar *>(pattern->utf16()),
        int32_t(pattern->size()), &status));
    if (U_FAILURE(status))
        return fallback(date);
    UChar text[256];
    const int32_t length = udat_format(formatter.get(), date.millisecondsSince1970(), text, 256, nullptr, &status);
    if (U_FAILURE(status))
        return fallback(date);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length);
}
