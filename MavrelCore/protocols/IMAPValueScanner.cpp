#include "protocols/IMAPValueScanner.h"

#include "support/Utf8.h"

#include <algorithm>

namespace IMAP {

ValueScanner::Result ValueScanner::next(ValueView &value, int depth)
{
    const qsizetype end = m_line.size();
    while (m_position < end && (m_line[m_position] == ' ' || m_line[m_position] == ')'))
        ++m_position;
    if (m_position >= end)
        return Result::end;
    switch (m_line[m_position]) {
    case '"': return quoted(value);
    case '(': return list(value, depth);
    case '{': return literal(value);
    default: return atom(value);
    }
}

ValueScanner::Result ValueScanner::quoted(ValueView &value)
{
    const qsizetype start = m_position + 1;
    const char *const begin = m_line.data() + start;
    const char *const end = m_line.data() + m_line.size();
    const char *close = begin;
    while (close < end && *close != '"' && *close != '\\')
        ++close;
    if (close == end || *close == '\\')
        return Result::unsupported;
    value = {Value::Kind::string, m_line.sliced(start, close - begin)};
    m_position = start + (close - begin) + 1;
    return Result::value;
}

ValueScanner::Result ValueScanner::list(ValueView &value, int depth)
{
    if (depth >= maxNesting)
        return Result::unsupported;
    const qsizetype start = ++m_position;
    const qsizetype end = m_line.size();
    for (;;) {
        while (m_position < end && m_line[m_position] == ' ')
            ++m_position;
        if (m_position >= end)
            return Result::unsupported;
        if (m_line[m_position] == ')')
            break;
        ValueView item;
        if (next(item, depth + 1) != Result::value)
            return Result::unsupported;
    }
    value = {Value::Kind::list, m_line.sliced(start, m_position - start)};
    ++m_position;
    return Result::value;
}

ValueScanner::Result ValueScanner::literal(ValueView &value)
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
    value = {Value::Kind::string, m_line.sliced(start, length)};
    m_position = start + length;
    return Result::value;
}

ValueScanner::Result ValueScanner::atom(ValueView &value)
{
    const qsizetype end = m_line.size();
    const qsizetype start = m_position;
    qsizetype depth = 0;
    qsizetype i = start;
    for (; i < end; ++i) {
        const char c = m_line[i];
        if (uchar(c) >= 0x80)
            return Result::unsupported;
        if (c == '[')
            ++depth;
        else if (c == ']')
            --depth;
        else if (depth == 0 && (c == ' ' || c == '(' || c == ')'))
            break;
    }
    m_position = i;
    const QByteArrayView raw = m_line.sliced(start, i - start);
    value = {isNil(raw) ? Value::Kind::nil_ : Value::Kind::atom, isNil(raw) ? QByteArrayView() : raw};
    return Result::value;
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

QVarLengthArray<ValueView, 12> elements(const ValueView &list)
{
    QVarLengthArray<ValueView, 12> items;
    if (!list.isList())
        return items;
    ValueScanner scanner(list.content);
    ValueView item;
    while (scanner.next(item) == ValueScanner::Result::value)
        items.append(item);
    return items;
}

} // namespace IMAP
