#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

namespace IMAP {

// One value of a server response: an atom, a string (quoted or literal), a parenthesised list
// or NIL.
struct Value {
    enum class Kind { atom, string, list, nil_ };

    Kind kind = Kind::nil_;
    std::vector<Value> items; // a list's elements

    static Value atom(const QString &text) { return slice(Kind::atom, text.toUtf8()); }
    static Value string(const QByteArray &content) { return slice(Kind::string, content); }
    static Value list(std::vector<Value> items);
    static Value nil_() { return Value(); }
    // Bytes of a shared buffer (the response), so that reading a response copies none of them.
    static Value slice(Kind kind, const QByteArray &source, qsizetype offset = 0, qsizetype size = -1);

    // An atom's text as UTF-8, or a string's content.
    QByteArrayView bytes() const { return QByteArrayView(m_source).sliced(m_offset, m_size); }
    // The same as a byte array of its own.
    QByteArray ownBytes() const;
    bool isList() const { return kind == Kind::list; }

    bool operator==(const Value &other) const { return kind == other.kind && bytes() == other.bytes() && items == other.items; }

private:
    QByteArray m_source;
    qsizetype m_offset = 0;
    qsizetype m_size = 0;
};

// Lists nested deeper than this end the values of a line, like any malformed input.
inline constexpr int maxNesting = 64;

// A read position in one logical response line (literals already inline after their "{n}" CR LF).
struct Cursor {
    QByteArray line;
    qsizetype position = 0;
};

// The next value of the line, moving the cursor behind it; nothing when the line is used up or
// a literal is malformed.
std::optional<Value> tokenize(Cursor &cursor);

// An atom's text, or a string's bytes as lossy UTF-8; nothing for a list or NIL.
std::optional<QString> text(const Value &value);
// A string's bytes, or an atom's UTF-8; nothing for a list or NIL.
std::optional<QByteArray> data(const Value &value);

// The count inside a literal's braces, every "+" removed; nothing unless the rest are digits.
// A count beyond the largest qint64 gives the largest.
std::optional<qint64> literalCount(QByteArrayView inside);

// NIL in any case.
bool isNil(QByteArrayView raw);

// The n of a line that ends in a literal announcement {n} or {n+}.
std::optional<qint64> literalLength(QByteArrayView line);

} // namespace IMAP
