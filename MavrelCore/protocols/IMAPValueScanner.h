#pragma once

#include "protocols/IMAPValue.h"

#include <QByteArrayView>
#include <QVarLengthArray>

namespace IMAP {

// A value seen in place in a response line, one of a flat store in document order: a list is
// followed by its items, and `span` counts the list and everything in it.
struct ValueView {
    Value::Kind kind = Value::Kind::nil_;
    QByteArrayView content; // an atom's text or a string's content
    qsizetype span = 1;

    QByteArrayView bytes() const { return content; }
    bool isList() const { return kind == Value::Kind::list; }
};

// Reads the values of a line like tokenize(), but copies nothing and builds no tree. It gives up
// on what needs a copy or a repair (escapes in a quoted string, an atom that is not ASCII) and on
// anything malformed or unterminated, so that the caller can take tokenize() for those and get
// exactly its result.
class ValueScanner {
public:
    enum class Result { value, end, unsupported };
    // Most responses fit without a heap allocation.
    using Store = QVarLengthArray<ValueView, 128>;

    ValueScanner(QByteArrayView line, Store &store) : m_line(line), m_store(store) {}

    // The next value into the store, skipping blanks and stray ")" as tokenize() does; `index`
    // is where it starts. The store may move while values are added.
    Result next(qsizetype &index);

private:
    Result value(int depth);
    Result quoted();
    Result list(int depth);
    Result literal();
    Result atom();

    QByteArrayView m_line;
    Store &m_store;
    qsizetype m_position = 0;
};

// The items of a list in its store (none for any other value).
class ValueList {
public:
    explicit ValueList(const ValueView &list);

    qsizetype size() const { return m_items.size(); }
    bool empty() const { return m_items.isEmpty(); }
    const ValueView &operator[](qsizetype i) const { return *m_items[i]; }
    const ValueView &front() const { return *m_items.front(); }

    struct Iterator {
        const ValueView *const *at;
        const ValueView &operator*() const { return **at; }
        Iterator &operator++() { ++at; return *this; }
        bool operator!=(const Iterator &other) const { return at != other.at; }
    };
    Iterator begin() const { return {m_items.cbegin()}; }
    Iterator end() const { return {m_items.cend()}; }

private:
    QVarLengthArray<const ValueView *, 16> m_items;
};

inline ValueList elements(const ValueView &list) { return ValueList(list); }

// An atom's text or a string's bytes as lossy UTF-8, as text() gives for the same Value.
std::optional<QString> text(const ValueView &value);

} // namespace IMAP
