#include "protocols/IMAPBodyStructure.h"

#include "support/Decimal.h"

#include <functional>

namespace IMAP {
namespace {

using SinglePart = std::function<void(const std::vector<Value> &part, const QString &path)>;

// Multiparts lead with their children (lists) and end with the subtype; the walk stops at the
// nesting bound like the tokenizer does.
void walk(const Value &value, const QString &path, int depth, const SinglePart &single)
{
    if (!value.isList() || value.items.empty() || depth >= maxNesting)
        return;
    const auto &elements = value.items;
    if (!elements.front().isList()) {
        single(elements, path);
        return;
    }
    for (size_t i = 0; i < elements.size() && elements[i].isList(); ++i) {
        const QString number = QString::number(i + 1);
        walk(elements[i], path.isEmpty() ? number : path + u'.' + number, depth + 1, single);
    }
}

// The texts of a list's elements that have text, in order.
QStringList texts(const Value &list)
{
    QStringList result;
    if (list.isList())
        for (const auto &element : list.items)
            if (const auto content = text(element))
                result.append(*content);
    return result;
}

QString encoding(const std::vector<Value> &part)
{
    return text(part[5]).value_or(u"7bit"_qs).toLower();
}

// Three quarters of a base64 part's octets, truncated toward zero without overflow.
qint64 decodedBase64Size(qint64 octets)
{
    return octets / 4 * 3 + octets % 4 * 3 / 4;
}

} // namespace

void textPart(const Value &structure, const QString &path, std::optional<TextPart> &plain, std::optional<TextPart> &html)
{
    walk(structure, path, 0, [&](const std::vector<Value> &part, const QString &partPath) {
        if (part.size() < 7)
            return;
        const auto type = text(part[0]);
        const auto subtype = text(part[1]);
        if (!type || !subtype || type->toLower() != u"text")
            return;
        std::optional<QString> charset;
        const QStringList pairs = texts(part[2]);
        for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
            if (pairs[i].toLower() == u"charset")
                charset = pairs[i + 1];
        if (part.size() >= 10 && part[9].isList() && !part[9].items.empty()) {
            const auto disposition = text(part[9].items.front());
            if (disposition && disposition->toLower() == u"attachment")
                return;
        }
        const TextPart found{partPath.isEmpty() ? u"1"_qs : partPath, false, encoding(part), charset};
        const QString kind = subtype->toLower();
        if (kind == u"plain" && !plain) {
            plain = found;
        } else if (kind == u"html" && !html) {
            html = found;
            html->html = true;
        }
    });
}

void leaves(const Value &structure, const QString &path, QList<Leaf> &leaves)
{
    walk(structure, path, 0, [&](const std::vector<Value> &part, const QString &partPath) {
        if (part.size() < 7)
            return;
        const auto typeText = text(part[0]);
        const auto subtypeText = text(part[1]);
        if (!typeText || !subtypeText)
            return;
        const QString type = typeText->toLower();
        const QString subtype = subtypeText->toLower();
        Leaf leaf;
        leaf.path = partPath.isEmpty() ? u"1"_qs : partPath;
        leaf.headers.append({u"Content-Type"_qs, type + u'/' + subtype + parameters(part[2])});
        if (const auto contentId = text(part[3]))
            leaf.headers.append({u"Content-ID"_qs, *contentId});
        const QString transferEncoding = encoding(part);
        leaf.headers.append({u"Content-Transfer-Encoding"_qs, transferEncoding});
        const size_t dispositionAt = type == u"text" ? 9 : (type == u"message" && subtype == u"rfc822") ? 11 : 8;
        if (part.size() > dispositionAt && part[dispositionAt].isList() && !part[dispositionAt].items.empty()) {
            const auto &disposition = part[dispositionAt].items;
            if (const auto kind = text(disposition.front()))
                leaf.headers.append({u"Content-Disposition"_qs,
                    kind->toLower() + parameters(disposition.size() > 1 ? disposition[1] : Value::nil_())});
        }
        const auto sizeText = text(part[6]);
        leaf.size = sizeText ? Decimal::parse<qint64>(*sizeText).value_or(0) : 0;
        if (transferEncoding == u"base64")
            leaf.size = decodedBase64Size(leaf.size);
        leaves.append(std::move(leaf));
    });
}

QString parameters(const Value &list)
{
    const QStringList pairs = texts(list);
    QString result;
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
        QString value = pairs[i + 1];
        value.replace(u'"', u'\'').replace(u';', u',');
        result += u"; "_qs + pairs[i].toLower() + u"=\""_qs + value + u'"';
    }
    return result;
}

} // namespace IMAP
