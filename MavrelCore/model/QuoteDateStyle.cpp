#include "model/QuoteDateStyle.h"

#include <unicode/udat.h>
#include <unicode/udatpg.h>

#include <memory>

namespace {

// Day, abbreviated month, year, the locale's preferred hour, minute.
constexpr char16_t skeleton[] = u"yMMMdjm";

struct PatternGeneratorCloser {
    void operator()(UDateTimePatternGenerator *generator) const { udatpg_close(generator); }
};
struct DateFormatCloser {
    void operator()(UDateFormat *format) const { udat_close(format); }
};

QString bestPattern(const QByteArray &localeId)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateTimePatternGenerator, PatternGeneratorCloser> generator(udatpg_open(localeId.constData(), &status));
    if (U_FAILURE(status))
        return QStringLiteral("d MMM y HH:mm");
    char16_t pattern[128];
    const int32_t length = udatpg_getBestPattern(generator.get(), skeleton, -1, pattern, 128, &status);
    if (U_FAILURE(status))
        return QStringLiteral("d MMM y HH:mm");
    return QString::fromUtf16(pattern, length);
}

} // namespace

QuoteDateStyle::QuoteDateStyle(const QLocale &locale, const QTimeZone &timeZone)
    : m_locale(locale)
    , m_timeZone(timeZone)
{
}

QString QuoteDateStyle::format(Date date) const
{
    const QByteArray localeId = m_locale.name().toLatin1();
    const QString pattern = bestPattern(localeId);
    const QString zone = QString::fromLatin1(m_timeZone.isValid() ? m_timeZone.id() : QByteArrayLiteral("UTC"));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateFormat, DateFormatCloser> formatter(udat_open(UDAT_PATTERN, UDAT_PATTERN, localeId.constData(),
        reinterpret_cast<const UChar *>(zone.utf16()), int32_t(zone.size()), reinterpret_cast<const UChar *>(pattern.utf16()),
        int32_t(pattern.size()), &status));
    if (U_FAILURE(status))
        return m_locale.toString(date.toDateTime().toTimeZone(m_timeZone), QLocale::ShortFormat);
    UChar text[256];
    const int32_t length = udat_format(formatter.get(), date.millisecondsSince1970(), text, 256, nullptr, &status);
    if (U_FAILURE(status))
        return m_locale.toString(date.toDateTime().toTimeZone(m_timeZone), QLocale::ShortFormat);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length);
}
