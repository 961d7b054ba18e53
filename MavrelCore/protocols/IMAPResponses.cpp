#include "protocols/IMAPResponses.h"

#include "protocols/IMAPMailboxName.h"
#include "protocols/IMAPValueScanner.h"
#include "protocols/MIME.h"
#include "support/Decimal.h"
#include "support/Utf8.h"

#include <QDate>
#include <QVarLengthArray>
#include <algorithm>
#include <array>

namespace IMAP {
namespace {

bool hasText(const std::optional<Value> &value, QStringView expectedUpper)
{
    if (!value)
        return false;
    const auto content = text(*value);
    return content && content->toUpper() == expectedUpper;
}

bool equalsCaseless(QByteArrayView bytes, QByteArrayView name)
{
    return bytes.size() == name.size() && qstrnicmp(bytes.data(), bytes.size(), name.data(), name.size()) == 0;
}

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

bool isBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isBlank(QChar c)
{
    return c.isSpace();
}

// In lower-cased header lines: "content-type:", any white space (folded lines included), then
// "multipart/mixed".
template<typename View>
bool declaresMixed(View lower, View field, View mixed)
{
    for (qsizetype at = lower.indexOf(field); at >= 0; at = lower.indexOf(field, at + 1)) {
        qsizetype i = at + field.size();
        while (i < lower.size() && isBlank(lower[i]))
            ++i;
        if (lower.sliced(i).startsWith(mixed))
            return true;
    }
    return false;
}

// Lower-casing ASCII header lines is a byte operation on the stack; only other text needs
// decoding first.
void readHeaderFields(QByteArrayView bytes, IMAPMessage &message)
{
    if (isAscii(bytes)) {
        QVarLengthArray<char, 1024> lowered(bytes.size());
        std::transform(bytes.begin(), bytes.end(), lowered.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
        const QByteArrayView lower(lowered.data(), lowered.size());
        message.isNewsletter = lower.contains("list-unsubscribe:");
        message.hasAttachments = declaresMixed<QByteArrayView>(lower, "content-type:", "multipart/mixed");
        return;
    }
    const QString lower = Utf8::decodeLossy(bytes).toLower();
    message.isNewsletter = lower.contains(u"list-unsubscribe:");
    message.hasAttachments = declaresMixed<QStringView>(lower, u"content-type:", u"multipart/mixed");
}

template<typename V>
bool isFlag(const V &flag, QByteArrayView lowerName)
{
    if (flag.kind != Value::Kind::atom && flag.kind != Value::Kind::string)
        return false;
    return equalsCaseless(flag.bytes(), lowerName);
}

// An item without copying it; NIL when the response lacks it.
const Value &item(const FetchItems &items, const QString &name)
{
    static const Value missing;
    const auto found = items.constFind(name);
    return found == items.cend() ? missing : *found;
}

std::optional<int> digits(QStringView text)
{
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return Decimal::parse<int>(text);
}

// Exactly three pieces between two separators, or nothing.
std::optional<std::array<QStringView, 3>> threePieces(QStringView text, QChar separator)
{
    const qsizetype first = text.indexOf(separator);
    const qsizetype second = first < 0 ? -1 : text.indexOf(separator, first + 1);
    if (second < 0 || text.indexOf(separator, second + 1) >= 0)
        return std::nullopt;
    return std::array<QStringView, 3>{text.first(first), text.sliced(first + 1, second - first - 1), text.sliced(second + 1)};
}

std::optional<int> month(QStringView name)
{
    static const char *const names[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    for (int i = 0; i < 12; ++i)
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    return std::nullopt;
}

template<typename V>
std::optional<quint32> uidNumber(const V &value)
{
    if (value.kind != Value::Kind::atom && value.kind != Value::Kind::string)
        return std::nullopt;
    return Decimal::parse<quint32>(value.bytes());
}

// The elements of a parsed list; the scanner gives those of a list seen in place.
const std::vector<Value> &elements(const Value &list)
{
    return list.items;
}

template<typename V>
std::optional<Address> readAddress(const V &value)
{
    if (!value.isList())
        return std::nullopt;
    const auto &items = elements(value);
    if (items.size() != 4)
        return std::nullopt;
    const auto mailbox = text(items[2]);
    if (!mailbox)
        return std::nullopt;
    const auto host = text(items[3]);
    Address result;
    result.address = host ? *mailbox + u'@' + *host : *mailbox;
    result.name = MIME::decodeWords(text(items[0]).value_or(QString()));
    return result;
}

// The items a summary reads; each present, NIL where the response lacks it, but for the header
// fields.
template<typename V>
struct SummaryItems {
    const V *uid;
    const V *flags;
    const V *internalDate;
    const V *envelope;
    const V *headerFields;
};

template<typename V>
std::optional<IMAPMessage> summary(const SummaryItems<V> &items)
{
    const auto number = uidNumber(*items.uid);
    if (!number)
        return std::nullopt;

    IMAPMessage message;
    message.uid = *number;

    if (items.flags->isList()) {
        for (const auto &flag : elements(*items.flags)) {
            message.seen = message.seen || isFlag(flag, "\\seen");
            message.answered = message.answered || isFlag(flag, "\\answered");
            message.forwarded = message.forwarded || isFlag(flag, "$forwarded");
        }
    }

    if (const auto date = text(*items.internalDate))
        message.received = parseInternalDate(*date).value_or(IMAPMessage::distantPast());

    const auto &fields = elements(*items.envelope);
    const auto subject = fields.size() >= 2 ? text(fields[1]) : std::nullopt;
    message.subject = MIME::decodeWords(subject.value_or(QString()));
    if (fields.size() >= 3 && fields[2].isList()) {
        const auto &from = elements(fields[2]);
        if (!from.empty())
            message.from = readAddress(from.front()).value_or(Address());
    }

    const V *headers = items.headerFields;
    if (headers && (headers->kind == Value::Kind::atom || headers->kind == Value::Kind::string))
        readHeaderFields(headers->bytes(), message);
    return message;
}

// Whether an ASCII item name upper-cased sorts before another, as the keys of FetchItems do.
bool sortsBeforeUpper(QByteArrayView a, QByteArrayView b)
{
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
        [&](char x, char y) { return upper(x) < upper(y); });
}

// A summary FETCH read in place, without a Value tree or an item map. False for a response it
// cannot read exactly as fetchItems() would (an escape, non-ASCII names, anything malformed);
// those take the general reading.
bool summaryInPlace(const QByteArrayView response, std::optional<IMAPMessage> &message)
{
    using Result = ValueScanner::Result;
    ValueScanner::Store store;
    ValueScanner scanner(response, store);
    qsizetype star, number, word, list;
    Result result;
    if ((result = scanner.next(star)) != Result::value || store[star].kind != Value::Kind::atom || store[star].content != "*")
        return result != Result::unsupported;
    if ((result = scanner.next(number)) != Result::value || (result = scanner.next(word)) != Result::value)
        return result != Result::unsupported;
    const ValueView &fetch = store[word];
    if (fetch.kind != Value::Kind::atom && fetch.kind != Value::Kind::string)
        return true;
    if (!isAscii(fetch.content))
        return false;
    if (!equalsCaseless(fetch.content, "fetch"))
        return true;
    if ((result = scanner.next(list)) != Result::value || !store[list].isList())
        return result != Result::unsupported;

    // Pairs of name and value; a later item of the same name wins, as in the map.
    static const ValueView missing;
    const ValueView *uid = &missing, *flags = &missing, *internalDate = &missing, *envelope = &missing;
    const ValueView *headerFields = nullptr;
    QByteArrayView headerName;
    const ValueList items(store[list]);
    for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
        const ValueView &name = items[i];
        const ValueView &value = items[i + 1];
        if (name.kind != Value::Kind::atom && name.kind != Value::Kind::string)
            continue;
        if (!isAscii(name.content))
            return false;
        if (equalsCaseless(name.content, "uid"))
            uid = &value;
        else if (equalsCaseless(name.content, "flags"))
            flags = &value;
        else if (equalsCaseless(name.content, "internaldate"))
            internalDate = &value;
        else if (equalsCaseless(name.content, "envelope"))
            envelope = &value;
        else if (name.content.size() >= 18 && equalsCaseless(name.content.first(18), "body[header.fields")
            && (!headerFields || !sortsBeforeUpper(headerName, name.content))) {
            // The map takes the first name in order.
            headerFields = &value;
            headerName = name.content;
        }
    }
    message = summary<ValueView>({uid, flags, internalDate, envelope, headerFields});
    return true;
}

} // namespace

std::optional<FetchItems> fetchItems(const QByteArray &response)
{
    Cursor cursor{response};
    const auto star = tokenize(cursor);
    if (!star || star->kind != Value::Kind::atom || star->bytes() != "*")
        return std::nullopt;
    if (!tokenize(cursor))
        return std::nullopt;
    if (!hasText(tokenize(cursor), u"FETCH"))
        return std::nullopt;
    auto list = tokenize(cursor);
    if (!list || !list->isList())
        return std::nullopt;
    FetchItems items;
    auto &elements = list->items;
    for (size_t i = 0; i + 1 < elements.size(); i += 2) {
        const auto name = text(elements[i]);
        if (name)
            items[name->toUpper()] = std::move(elements[i + 1]);
    }
    return items;
}

std::optional<quint32> uid(const FetchItems &items)
{
    return uidNumber(item(items, u"UID"_qs));
}

std::optional<IMAPMessage> message(const QByteArray &response)
{
    std::optional<IMAPMessage> message;
    if (summaryInPlace(response, message))
        return message;
    const auto items = fetchItems(response);
    if (!items)
        return std::nullopt;
    const Value *headerFields = nullptr;
    for (auto it = items->cbegin(); it != items->cend() && !headerFields; ++it)
        if (it.key().startsWith(u"BODY[HEADER.FIELDS"))
            headerFields = &*it;
    return summary<Value>({&item(*items, u"UID"_qs), &item(*items, u"FLAGS"_qs), &item(*items, u"INTERNALDATE"_qs),
        &item(*items, u"ENVELOPE"_qs), headerFields});
}

std::optional<Address> address(const Value &value)
{
    return readAddress(value);
}

std::optional<Date> parseInternalDate(const QString &text)
{
    // d-MMM-yyyy HH:mm:ss Z, the zone as +hhmm or -hhmm.
    const QStringView trimmed = QStringView(text).trimmed();
    const auto pieces = threePieces(trimmed, u' ');
    if (!pieces)
        return std::nullopt;
    const auto dayMonthYear = threePieces((*pieces)[0], u'-');
    const auto hourMinuteSecond = threePieces((*pieces)[1], u':');
    const QStringView zone = (*pieces)[2];
    if (!dayMonthYear || !hourMinuteSecond || zone.size() != 5 || (zone[0] != u'+' && zone[0] != u'-'))
        return std::nullopt;
    if ((*dayMonthYear)[0].isEmpty() || (*dayMonthYear)[0].size() > 2 || (*dayMonthYear)[2].size() != 4)
        return std::nullopt;
    for (const auto &piece : *hourMinuteSecond)
        if (piece.size() != 2)
            return std::nullopt;
    const auto day = digits((*dayMonthYear)[0]);
    const auto monthNumber = month((*dayMonthYear)[1]);
    const auto year = digits((*dayMonthYear)[2]);
    const auto hour = digits((*hourMinuteSecond)[0]);
    const auto minute = digits((*hourMinuteSecond)[1]);
    const auto second = digits((*hourMinuteSecond)[2]);
    const auto zoneHours = digits(zone.sliced(1, 2));
    const auto zoneMinutes = digits(zone.sliced(3, 2));
    if (!day || !monthNumber || !year || !hour || !minute || !second || !zoneHours || !zoneMinutes)
        return std::nullopt;
    const QDate date(*year, *monthNumber, *day);
    if (!date.isValid() || *hour > 23 || *minute > 59 || *second > 60 || *zoneMinutes > 59)
        return std::nullopt;
    const qint64 offset = (zone[0] == u'-' ? -1 : 1) * (qint64(*zoneHours) * 3600 + qint64(*zoneMinutes) * 60);
    const qint64 days = date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    const qint64 seconds = days * 86400 + qint64(*hour) * 3600 + qint64(*minute) * 60 + *second - offset;
    return Date::fromSecondsSince1970(double(seconds));
}

std::optional<IMAPFolder> folder(const QByteArray &response)
{
    static constexpr QByteArrayView prefix("* LIST ");
    if (!response.startsWith(prefix))
        return std::nullopt;
    Cursor cursor{response, prefix.size()};
    const auto attributes = tokenize(cursor);
    if (!attributes || !attributes->isList())
        return std::nullopt;
    const auto delimiter = tokenize(cursor);
    if (!delimiter)
        return std::nullopt;
    const auto nameValue = tokenize(cursor);
    const auto name = nameValue ? text(*nameValue) : std::nullopt;
    if (!name)
        return std::nullopt;

    static const QStringList specialUses = {u"\\sent"_qs, u"\\trash"_qs, u"\\archive"_qs, u"\\junk"_qs,
        u"\\drafts"_qs, u"\\flagged"_qs, u"\\all"_qs};
    IMAPFolder result;
    result.name = decodeMailbox(*name);
    result.delimiter = text(*delimiter).value_or(u"/"_qs);
    for (const auto &attribute : attributes->items) {
        const auto attributeText = text(attribute);
        if (!attributeText)
            continue;
        const QString lower = attributeText->toLower();
        if (lower == u"\\noselect" || lower == u"\\nonexistent")
            result.selectable = false;
        if (!result.specialUse && specialUses.contains(lower))
            result.specialUse = lower;
    }
    return result;
}

} // namespace IMAP
