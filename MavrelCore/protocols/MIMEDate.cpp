#include "protocols/MIMEMessage.h"

#include <QTimeZone>

// Reads the date forms "EEE, d MMM yyyy HH:mm:ss Z", "d MMM yyyy HH:mm:ss Z" and
// "EEE, d MMM yyyy HH:mm Z" with English names, as a POSIX-locale date formatter would.
namespace MIME {
namespace {

constexpr std::array<const char16_t *, 7> weekdays = {u"mon", u"tue", u"wed", u"thu", u"fri", u"sat", u"sun"};
constexpr std::array<const char16_t *, 12> months = {u"jan", u"feb", u"mar", u"apr", u"may", u"jun",
                                                     u"jul", u"aug", u"sep", u"oct", u"nov", u"dec"};

struct Format {
    bool weekday;
    bool seconds;
};

class Reader {
public:
    explicit Reader(QStringView text) : m_text(text) {}

    bool atEnd() const { return m_text.isEmpty(); }

    bool spaces(bool required)
    {
        const qsizetype before = m_text.size();
        while (!m_text.isEmpty() && m_text.front().isSpace())
            m_text = m_text.sliced(1);
        return !required || m_text.size() < before;
    }

    bool literal(QChar c)
    {
        if (!m_text.startsWith(c))
            return false;
        m_text = m_text.sliced(1);
        return true;
    }

    std::optional<int> number(int minDigits, int maxDigits)
    {
        int value = 0;
        int digits = 0;
        while (digits < maxDigits && digits < m_text.size() && m_text[digits].isDigit() && m_text[digits].unicode() < 0x80) {
            value = value * 10 + (m_text[digits].unicode() - u'0');
            ++digits;
        }
        if (digits < minDigits)
            return std::nullopt;
        m_text = m_text.sliced(digits);
        return value;
    }

    // Position of a three-letter English name among `names`, ignoring case.
    template<size_t N>
    std::optional<int> name(const std::array<const char16_t *, N> &names)
    {
        if (m_text.size() < 3)
            return std::nullopt;
        for (size_t i = 0; i < N; ++i) {
            if (m_text.first(3).compare(QStringView(names[i]), Qt::CaseInsensitive) == 0) {
                m_text = m_text.sliced(3);
                return int(i);
            }
        }
        return std::nullopt;
    }

    // "+0200", "-03:30", or "GMT", "UTC", "UT" with an optional such offset: seconds east of UTC.
    std::optional<int> zone()
    {
        bool named = false;
        for (const QStringView prefix : {QStringView(u"UTC"), QStringView(u"GMT"), QStringView(u"UT")}) {
            if (m_text.startsWith(prefix, Qt::CaseInsensitive)) {
                m_text = m_text.sliced(prefix.size());
                named = true;
                break;
            }
        }
        if (m_text.isEmpty() || (m_text.front() != u'+' && m_text.front() != u'-'))
            return named ? std::optional<int>(0) : std::nullopt;
        const int sign = m_text.front() == u'-' ? -1 : 1;
        m_text = m_text.sliced(1);
        const auto hours = number(2, 2);
        literal(u':');
        const auto minutes = number(2, 2);
        if (!hours || !minutes || *hours > 23 || *minutes > 59)
            return std::nullopt;
        return sign * (*hours * 3600 + *minutes * 60);
    }

private:
    QStringView m_text;
};

std::optional<Date> read(QStringView text, Format format)
{
    Reader reader(text);
    reader.spaces(false);
    if (format.weekday && (!reader.name(weekdays) || !reader.literal(u',') || !reader.spaces(false)))
        return std::nullopt;
    const auto day = reader.number(1, 2);
    if (!day || !reader.spaces(true))
        return std::nullopt;
    const auto month = reader.name(months);
    if (!month || !reader.spaces(true))
        return std::nullopt;
    const auto year = reader.number(1, 4);
    if (!year || !reader.spaces(true))
        return std::nullopt;
    const auto hour = reader.number(1, 2);
    if (!hour || !reader.literal(u':'))
        return std::nullopt;
    const auto minute = reader.number(1, 2);
    if (!minute)
        return std::nullopt;
    int second = 0;
    if (format.seconds) {
        if (!reader.literal(u':'))
            return std::nullopt;
        const auto value = reader.number(1, 2);
        if (!value)
            return std::nullopt;
        second = *value;
    }
    if (!reader.spaces(true))
        return std::nullopt;
    const auto offset = reader.zone();
    reader.spaces(false);
    if (!offset || !reader.atEnd())
        return std::nullopt;
    const QDate date(*year, *month + 1, *day);
    const QTime time(*hour, *minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return Date::fromMillisecondsSince1970(double(QDateTime(date, time, QTimeZone(*offset)).toMSecsSinceEpoch()));
}

// Everything from the first "(" on, and the white space before it, when the text ends in ")".
QStringView withoutTrailingComment(QStringView text)
{
    QStringView end = text;
    while (!end.isEmpty() && end.back().isSpace())
        end.chop(1);
    const qsizetype open = end.indexOf(u'(');
    if (!end.endsWith(u')') || open < 0)
        return text;
    QStringView kept = text.first(open);
    while (!kept.isEmpty() && kept.back().isSpace())
        kept.chop(1);
    return kept;
}

} // namespace

std::optional<Date> parseDate(const QString &text)
{
    const QStringView value = withoutTrailingComment(text);
    for (const Format format : {Format{true, true}, Format{false, true}, Format{true, false}}) {
        if (auto date = read(value, format))
            return date;
    }
    return std::nullopt;
}

} // namespace MIME
