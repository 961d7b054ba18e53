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
    QByteArray bytes;        // an atom's text as UTF-8, or a string's content
    std::vector<Value> items; // a list's elements

    static Value atom(const QString &text) { return Value{Kind::atom, text.toUtf8(), {}}; }
    static Value string(QByteArray content) { return Value{Kind::string, std::move(content), {}}; }
    static Value list(std::vector<Value> items) { return Value{Kind::list, {}, std::move(items)}; }
    static Value nil_() { return Value{}; }

    bool isList() const { return kind == Kind::list; }

    bool operator==(const Value &) const = default;
};

// Lists nested deeper than this end the values of a line, like any malformed input.
inline constexpr int maxNesting = 64;

// A read position in one logical response line (literals already inline after their "{n}" CR LF).
struct Cursor {
    QByteArrayView line;
    qsizetype position = 0;
};

// The next value of the line, moving the cursor behind it; nothing when the line is used up or
// a literal is malformed.
std::optional<Value> tokenize(Cursor &cursor);

// An atom's text, or a string's bytes as lossy UTF-8; nothing for a list or NIL.
std::optional<QString> text(const Value &value);
// A string's bytes, or an atom's UTF-8; nothing for a list or NIL.
std::optional<QByteArray> data(const Value &value);

// The n of a line that ends in a literal announcement {n} or {n+}.
std::optional<qint64> literalLength(QByteArrayView line);

} // namespace IMAP
