#pragma once

#include "protocols/IMAPValue.h"

#include <QByteArrayView>
#include <QVarLengthArray>

namespace IMAP {

// A value seen in place in a response line. A list keeps its inner bytes, to be walked again
// with a scanner of its own.
struct ValueView {
    Value::Kind kind = Value::Kind::nil_;
    QByteArrayView content; // an atom's text, a string's content or a list's inner bytes

    QByteArrayView bytes() const { return content; }
    bool isList() const { return kind == Value::Kind::list; }
};

// Reads the values of a line like tokenize(), but builds nothing and copies nothing. It gives up
// on what needs a copy or a repair (escapes in a quoted string, an atom that is not ASCII) and on
// anything malformed or unterminated, so that the caller can take tokenize() for those and get
// exactly its result.
class ValueScanner {
public:
    enum class Result { value, end, unsupported };

    explicit ValueScanner(QByteArrayView line, qsizetype position = 0) : m_line(line), m_position(position) {}

    // The next value, skipping blanks and stray ")" as tokenize() does; `depth` is the nesting
    // of the list the value is in.
    Result next(ValueView &value, int depth = 0);

private:
    Result quoted(ValueView &value);
    Result list(ValueView &value, int depth);
    Result literal(ValueView &value);
    Result atom(ValueView &value);

    QByteArrayView m_line;
    qsizetype m_position;
};

// An atom's text or a string's bytes as lossy UTF-8, as text() gives for the same Value.
std::optional<QString> text(const ValueView &value);

// The items of a list (none for any other value); lists of a few items stay off the heap.
QVarLengthArray<ValueView, 12> elements(const ValueView &list);

} // namespace IMAP
