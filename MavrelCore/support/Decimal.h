#pragma once

#include <QByteArrayView>
#include <QStringView>
#include <concepts>
#include <limits>
#include <optional>

// Strict decimal numbers: ASCII digits only, an optional "+" (and "-" for signed types), no
// blanks, no empty text. A value that does not fit the type is no result.
namespace Decimal {

namespace detail {
template<std::integral T, typename Char>
std::optional<T> parse(const Char *begin, const Char *end)
{
    bool negative = false;
    if (begin != end && (*begin == Char('+') || (std::is_signed_v<T> && *begin == Char('-')))) {
        negative = *begin == Char('-');
        ++begin;
    }
    if (begin == end)
        return std::nullopt;
    // Accumulate towards the sign's side, so the most negative value of a signed type parses too.
    T value = 0;
    for (const Char *it = begin; it != end; ++it) {
        if (*it < Char('0') || *it > Char('9'))
            return std::nullopt;
        const T digit = T(*it - Char('0'));
        if (__builtin_mul_overflow(value, T(10), &value))
            return std::nullopt;
        if (negative ? __builtin_sub_overflow(value, digit, &value) : __builtin_add_overflow(value, digit, &value))
            return std::nullopt;
    }
    return value;
}
} // namespace detail

template<std::integral T>
std::optional<T> parse(QStringView text)
{
    return detail::parse<T>(text.utf16(), text.utf16() + text.size());
}

template<std::integral T>
std::optional<T> parse(QByteArrayView text)
{
    return detail::parse<T>(text.data(), text.data() + text.size());
}

} // namespace Decimal
