#include "model/AddressSuggestions.h"

#include "model/Compose.h"
#include "support/Text.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace {

// The key is a valid address, so its local part is the non-empty text before its one "@".
bool isAutomatedSender(QStringView key)
{
    static const QRegularExpression automated(QStringLiteral("^(no|do[-_.]?not)[-_.]?reply|^mailer-daemon|^bounces?([-+.]|$)"));
    const QStringView local = key.first(key.indexOf(QLatin1Char('@')));
    // Only these beginnings can match; the rebuild adds thousands of addresses, so most are
    // spared the regular expression.
    const bool candidate = local.startsWith(u"no") || local.startsWith(u"do") || local.startsWith(u"mailer-daemon") || local.startsWith(u"bounce");
    return candidate && automated.match(local).hasMatch();
}

bool anyWordStartsWith(QStringView name, const QString &prefix)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != QLatin1Char(' ') && name[i] != QLatin1Char('-') && name[i] != QLatin1Char('.'))
            continue;
        if (i > start && name.sliced(start, i - start).startsWith(prefix))
            return true;
        start = i + 1;
    }
    return false;
}

// Book keys are valid addresses: exactly one "@", with a non-empty domain after it.
QStringView domainOf(QStringView key)
{
    return key.sliced(key.indexOf(QLatin1Char('@')) + 1);
}

// Plain Unicode order, by code point: UTF-16 order except that characters beyond the BMP
// (surrogates) sort after U+E000..U+FFFF. Mapping both at the first difference fixes that.
bool codePointLess(QStringView a, QStringView b)
{
    const auto fixup = [](char16_t c) { return c >= 0xE000 ? char16_t(c - 0x800) : c >= 0xD800 ? char16_t(c + 0x2000) : c; };
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return fixup(a[i].unicode()) < fixup(b[i].unicode());
    }
    return a.size() < b.size();
}

QStringList trimmedPieces(const QString &field)
{
    QStringList pieces;
    for (const QString &piece : field.split(QLatin1Char(',')))
        pieces.append(Text::trimmedSpaces(piece).toString());
    return pieces;
}

// The recipient grammar splits at commas and reads a name up to "<": a name holding any of
// them would not parse back, so such an address goes in bare.
QString fieldText(const Address &address)
{
    static const QRegularExpression unsafeInName(QStringLiteral("[,<>]"));
    return address.name.contains(unsafeInName) ? address.address : address.display();
}

} // namespace

void AddressSuggestions::reserve(qsizetype count)
{
    m_entries.reserve(count);
}

void AddressSuggestions::add(const Address &address, qint64 weight)
{
    const QString key = Text::lower(address.address);
    if (!Compose::isValidAddress(key) || isAutomatedSender(key))
        return;
    // One lookup; a stored entry always has an address, so an empty one was just made.
    Entry &entry = m_entries[key];
    if (entry.address.address.isEmpty()) {
        entry = Entry{address, weight, Text::lower(address.name)};
        return;
    }
    entry.weight += weight;
    if (entry.address.name.isEmpty() && !address.name.isEmpty()) {
        entry.address = address;
        entry.lowerName = Text::lower(address.name);
    }
}

QList<Address> AddressSuggestions::matches(const QString &typed, const QSet<QString> &excluding, qsizetype limit) const
{
    const QString query = Text::lower(Text::trimmedSpaces(typed).toString());
    if (limit <= 0 || Text::graphemeCount(query) < 2)
        return {};

    struct Match {
        const QString *key;
        const Entry *entry;
        qint64 score;
        QString display;
    };
    QList<Match> found;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        const QString &address = it.key(); // already the lower-cased address
        if (excluding.contains(address))
            continue;
        const bool direct = it->lowerName.startsWith(query) || address.startsWith(query);
        if (direct || anyWordStartsWith(it->lowerName, query) || domainOf(address).startsWith(query))
            found.append(Match{&it.key(), &it.value(), it->weight + (direct ? 1000 : 0), it->address.display()});
    }

    const auto better = [](const Match &a, const Match &b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.display != b.display)
            return codePointLess(a.display, b.display);
        return *a.key < *b.key;
    };
    const qsizetype count = std::min(limit, found.size());
    std::partial_sort(found.begin(), found.begin() + count, found.end(), better);

    QList<Address> result;
    result.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        result.append(found[i].entry->address);
    return result;
}

QString AddressSuggestions::query(const QString &field)
{
    return Text::trimmedSpaces(QStringView(field).sliced(field.lastIndexOf(QLatin1Char(',')) + 1)).toString();
}

QString AddressSuggestions::completing(const QString &field, const Address &chosen)
{
    QStringList pieces = trimmedPieces(field);
    pieces.removeLast();
    pieces.removeAll(QString());
    pieces.append(fieldText(chosen));
    return pieces.join(QStringLiteral(", ")) + QStringLiteral(", ");
}

QSet<QString> AddressSuggestions::present(const QString &field)
{
    QStringList pieces = field.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (!pieces.isEmpty())
        pieces.removeLast();
    const auto parsed = Compose::parseAddresses(pieces.join(QLatin1Char(',')));
    QSet<QString> addresses;
    if (parsed) {
        for (const Address &address : *parsed)
            addresses.insert(Text::lower(address.address));
    }
    return addresses;
}
