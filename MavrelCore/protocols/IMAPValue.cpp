#include "protocols/IMAPValue.h"

#include "support/Utf8.h"

#include <algorithm>
#include <limits>

namespace IMAP {
namespace {

bool isValidText(QByteArrayView raw)
{
    return std::all_of(raw.begin(), raw.end(), [](char c) { return uchar(c) < 0x80; }) || Utf8::isValid(raw);
}

class Tokenizer {
public:
    explicit Tokenizer(Cursor &cursor) : m_source(cursor.line), m_line(m_source), m_position(cursor.position) {}

    std::optional<Value> next(int depth)
    {
        const qsizetype end = m_line.size();
        while (m_position < end) {
            const char c = m_line[m_position];
            switch (c) {
            case ' ':
            case ')':
                ++m_position;
                continue;
            case '"':
                return quoted();
            case '(':
                return list(depth);
            case '{':
                return literal();
            default:
                return atom();
            }
        }
        return std::nullopt;
    }

    qsizetype position() const { return m_position; }

private:
    // A string without escapes is a slice of the line; only escapes make a copy.
    Value quoted()
    {
        const qsizetype end = m_line.size();
        const qsizetype start = m_position + 1;
        QByteArray unescaped;
        bool escaped = false;
        qsizetype runStart = start;
        qsizetype i = start;
        for (; i < end; ++i) {
            const char c = m_line[i];
            if (c == '"')
                break;
            if (c == '\\' && i + 1 < end) {
                unescaped.append(m_line.sliced(runStart, i - runStart));
                unescaped.append(m_line[i + 1]);
                escaped = true;
                runStart = ++i + 1;
            }
        }
        m_position = std::min(end, i + 1);
        if (!escaped)
            return Value::slice(Value::Kind::string, m_source, start, i - start);
        unescaped.append(m_line.sliced(runStart, i - runStart));
        return Value::string(unescaped);
    }

    std::optional<Value> list(int depth)
    {
        if (depth >= maxNesting) {
            m_position = m_line.size();
            return std::nullopt;
        }
        ++m_position;
        std::vector<Value> items;
        const qsizetype end = m_line.size();
        for (;;) {
            while (m_position < end && m_line[m_position] == ' ')
                ++m_position;
            if (m_position >= end)
                break;
            if (m_line[m_position] == ')') {
                ++m_position;
                break;
            }
            auto item = next(depth + 1);
            if (!item)
                break;
            if (items.empty())
                items.reserve(8);
            items.push_back(std::move(*item));
        }
        return Value::list(std::move(items));
    }

    std::optional<Value> literal()
    {
        const qsizetype close = m_line.indexOf('}', m_position);
        if (close < 0)
            return std::nullopt;
        const auto count = literalCount(m_line.sliced(m_position + 1, close - m_position - 1));
        if (!count)
            return std::nullopt;
        const qsizetype end = m_line.size();
        const qsizetype start = std::min(end, close + 3);
        const qsizetype length = qsizetype(std::min<qint64>(*count, end - start));
        m_position = start + length;
        return Value::slice(Value::Kind::string, m_source, start, length);
    }

    Value atom()
    {
        const qsizetype end = m_line.size();
        const qsizetype start = m_position;
        qsizetype depth = 0;
        qsizetype i = start;
        for (; i < end; ++i) {
            const char c = m_line[i];
            if (c == '[')
                ++depth;
            else if (c == ']')
                --depth;
            else if (depth == 0 && (c == ' ' || c == '(' || c == ')'))
                break;
        }
        m_position = i;
        const QByteArrayView raw = m_line.sliced(start, i - start);
        if (isNil(raw))
            return Value::nil_();
        // Atom text is kept as valid UTF-8, so that equal texts are equal values.
        if (isValidText(raw))
            return Value::slice(Value::Kind::atom, m_source, start, i - start);
        return Value::atom(Utf8::decodeLossy(raw));
    }

    QByteArray m_source;
    QByteArrayView m_line;
    qsizetype m_position;
};

} // namespace

Value Value::list(std::vector<Value> items)
{
    Value value;
    value.kind = Kind::list;
    value.items = std::move(items);
    return value;
}

Value Value::slice(Kind kind, const QByteArray &source, qsizetype offset, qsizetype size)
{
    Value value;
    value.kind = kind;
    value.m_source = source;
    value.m_offset = offset;
    value.m_size = size < 0 ? source.size() - offset : size;
    return value;
}

QByteArray Value::ownBytes() const
{
    if (m_offset == 0 && m_size == m_source.size())
        return m_source;
    return bytes().toByteArray();
}

std::optional<Value> tokenize(Cursor &cursor)
{
    Tokenizer tokenizer(cursor);
    auto value = tokenizer.next(0);
    cursor.position = tokenizer.position();
    return value;
}

std::optional<QString> text(const Value &value)
{
    switch (value.kind) {
    case Value::Kind::atom: return QString::fromUtf8(value.bytes());
    case Value::Kind::string: return Utf8::decodeLossy(value.bytes());
    default: return std::nullopt;
    }
}

std::optional<QByteArray> data(const Value &value)
{
    if (value.kind == Value::Kind::atom || value.kind == Value::Kind::string)
        return value.ownBytes();
    return std::nullopt;
}

std::optional<qint64> literalCount(QByteArrayView inside)
{
    // Any run of digits is a count; one beyond the largest integer saturates, so a caller's
    // bound refuses it instead of the literal being read as no literal at all.
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    qint64 count = 0;
    bool anyDigit = false;
    for (const char c : inside) {
        if (c == '+')
            continue;
        if (c < '0' || c > '9')
            return std::nullopt;
        anyDigit = true;
        const qint64 digit = c - '0';
        count = count > (largest - digit) / 10 ? largest : count * 10 + digit;
    }
    if (!anyDigit)
        return std::nullopt;
    return count;
}

bool isNil(QByteArrayView raw)
{
    return raw.size() == 3 && (raw[0] | 0x20) == 'n' && (raw[1] | 0x20) == 'i' && (raw[2] | 0x20) == 'l';
}

std::optional<qint64> literalLength(QByteArrayView line)
{
    if (line.isEmpty() || line.back() != '}')
        return std::nullopt;
    const qsizetype open = line.lastIndexOf('{');
    if (open < 0)
        return std::nullopt;
    return literalCount(line.sliced(open + 1, line.size() - open - 2));
}

} // namespace IMAP
