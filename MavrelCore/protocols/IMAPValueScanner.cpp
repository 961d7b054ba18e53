#include "protocols/IMAPValueScanner.h"

#include "support/Utf8.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace IMAP {

ValueScanner::Result ValueScanner::next(qsizetype &index)
{
    index = m_store.size();
    return value(0);
}

ValueScanner::Result ValueScanner::value(int depth)
{
    const qsizetype end = m_line.size();
    while (m_position < end && (m_line[m_position] == ' ' || m_line[m_position] == ')'))
        ++m_position;
    if (m_position >= end)
        return Result::end;
    switch (m_line[m_position]) {
    case '"': return quoted();
    case '(': return list(depth);
    case '{': return literal();
    default: return atom();
    }
}

ValueScanner::Result ValueScanner::quoted()
{
    const qsizetype start = m_position + 1;
    const char *const begin = m_line.data() + start;
    const auto *close = static_cast<const char *>(std::memchr(begin, '"', size_t(m_line.size() - start)));
    if (!close || std::memchr(begin, '\\', size_t(close - begin)))
        return Result::unsupported;
    m_store.append({Value::Kind::string, QByteArrayView(begin, close - begin)});
    m_position = start + (close - begin) + 1;
    return Result::value;
}

ValueScanner::Result ValueScanner::list(int depth)
{
    if (depth >= maxNesting)
        return Result::unsupported;
    const qsizetype index = m_store.size();
    m_store.append({Value::Kind::list, QByteArrayView()});
    ++m_position;
    const qsizetype end = m_line.size();
    for (;;) {
        while (m_position < end && m_line[m_position] == ' ')
            ++m_position;
        if (m_position >= end)
            return Result::unsupported;
        if (m_line[m_position] == ')')
            break;
        if (value(depth + 1) != Result::value)
            return Result::unsupported;
    }
    ++m_position;
    m_store[index].span = m_store.size() - index;
    return Result::value;
}

ValueScanner::Result ValueScanner::literal()
{
    const qsizetype close = m_line.indexOf('}', m_position);
    if (close < 0)
        return Result::unsupported;
    const auto count = literalCount(m_line.sliced(m_position + 1, close - m_position - 1));
    if (!count)
        return Result::unsupported;
    const qsizetype end = m_line.size();
    const qsizetype start = std::min(end, close + 3);
    const qsizetype length = qsizetype(std::min<qint64>(*count, end - start));
    m_store.append({Value::Kind::string, m_line.sliced(start, length)});
    m_position = start + length;
    return Result::value;
}

ValueScanner::Result ValueScanner::atom()
{
    // What each byte means to an atom: nothing, its end outside brackets, a bracket, or a byte
    // this scanner leaves to tokenize().
    enum Class : char { plain, stop, open, close, foreign };
    static constexpr auto classes = [] {
        std::array<Class, 256> table{};
        table[uchar(' ')] = table[uchar('(')] = table[uchar(')')] = stop;
        table[uchar('[')] = open;
        table[uchar(']')] = close;
        for (int c = 0x80; c < 0x100; ++c)
            table[c] = foreign;
        return table;
    }();

    const char *const begin = m_line.data() + m_position;
    const char *const end = m_line.data() + m_line.size();
    qsizetype depth = 0;
    const char *at = begin;
    for (; at < end; ++at) {
        const Class kind = classes[uchar(*at)];
        if (kind == plain)
            continue;
        if (kind == foreign)
            return Result::unsupported;
        if (kind == open)
            ++depth;
        else if (kind == close)
            --depth;
        else if (depth == 0)
            break;
    }
    m_position += at - begin;
    const QByteArrayView raw(begin, at - begin);
    m_store.append(isNil(raw) ? ValueView() : ValueView{Value::Kind::atom, raw});
    return Result::value;
}

ValueList::ValueList(const ValueView &list)
{
    if (!list.isList())
        return;
    const ValueView *const end = &list + list.span;
    for (const ValueView *item = &list + 1; item < end; item += item->span)
        m_items.append(item);
}

std::optional<QString> text(const ValueView &value)
{
    if (value.kind != Value::Kind::atom && value.kind != Value::Kind::string)
        return std::nullopt;
    const QByteArrayView bytes = value.content;
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    return Utf8::decodeLossy(bytes);
}

} // namespace IMAP
