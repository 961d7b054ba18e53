#include "protocols/IMAPResponses.h"

#include "protocols/IMAPMailboxName.h"
#include "protocols/MIME.h"
#include "support/Decimal.h"
#include "support/Utf8.h"

#include <QDate>
#include <algorithm>

namespace IMAP {
namespace {

bool hasText(const std::optional<Value> &value, QStringView expectedUpper)
{
    if (!value)
        return false;
    const auto content = text(*value);
    return content && content->toUpper() == expectedUpper;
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

// Lower-casing ASCII header lines is a byte operation; only other text needs decoding first.
void readHeaderFields(QByteArrayView bytes, IMAPMessage &message)
{
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; })) {
        const QByteArray lower = bytes.toByteArray().toLower();
        message.isNewsletter = lower.contains("list-unsubscribe:");
        message.hasAttachments = declaresMixed<QByteArrayView>(lower, "content-type:", "multipart/mixed");
        return;
    }
    const QString lower = Utf8::decodeLossy(bytes).toLower();
    message.isNewsletter = lower.contains(u"list-unsubscribe:");
    message.hasAttachments = declaresMixed<QStringView>(lower, u"content-type:", u"multipart/mixed");
}

bool isFlag(const Value &flag, QByteArrayView lowerName)
{
    if (flag.kind != Value::Kind::atom && flag.kind != Value::Kind::string)
        return false;
    const QByteArrayView name = flag.bytes();
    return name.size() == lowerName.size() && qstrnicmp(name.data(), name.size(), lowerName.data(), lowerName.size()) == 0;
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

std::optional<int> month(QStringView name)
{
    static const char *const names[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    for (int i = 0; i < 12; ++i)
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    return std::nullopt;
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
    const Value &value = item(items, u"UID"_qs);
    if (value.kind != Value::Kind::atom && value.kind != Value::Kind::string)
        return std::nullopt;
    return Decimal::parse<quint32>(value.bytes());
}

std::optional<IMAPMessage> message(const QByteArray &response)
{
    const auto items = fetchItems(response);
    if (!items)
        return std::nullopt;
    const auto number = uid(*items);
    if (!number)
        return std::nullopt;

    IMAPMessage message;
    message.uid = *number;

    const Value &flags = item(*items, u"FLAGS"_qs);
    if (flags.isList()) {
        for (const auto &flag : flags.items) {
            message.seen = message.seen || isFlag(flag, "\\seen");
            message.answered = message.answered || isFlag(flag, "\\answered");
            message.forwarded = message.forwarded || isFlag(flag, "$forwarded");
        }
    }

    if (const auto date = text(item(*items, u"INTERNALDATE"_qs)))
        message.received = parseInternalDate(*date).value_or(IMAPMessage::distantPast());

    const Value &envelope = item(*items, u"ENVELOPE"_qs);
    const auto &fields = envelope.items;
    const auto subject = fields.size() >= 2 ? text(fields[1]) : std::nullopt;
    message.subject = MIME::decodeWords(subject.value_or(QString()));
    if (fields.size() >= 3 && fields[2].isList() && !fields[2].items.empty())
        message.from = address(fields[2].items.front()).value_or(Address());

    for (auto it = items->cbegin(); it != items->cend(); ++it) {
        if (it.key().startsWith(u"BODY[HEADER.FIELDS")) {
            if (it->kind == Value::Kind::atom || it->kind == Value::Kind::string)
                readHeaderFields(it->bytes(), message);
            break;
        }
    }
    return message;
}

std::optional<Address> address(const Value &value)
{
    if (!value.isList() || value.items.size() != 4)
        return std::nullopt;
    const auto mailbox = text(value.items[2]);
    if (!mailbox)
        return std::nullopt;
    const auto host = text(value.items[3]);
    Address result;
    result.address = host ? *mailbox + u'@' + *host : *mailbox;
    result.name = MIME::decodeWords(text(value.items[0]).value_or(QString()));
    return result;
}

std::optional<Date> parseInternalDate(const QString &text)
{
    // d-MMM-yyyy HH:mm:ss Z, the zone as +hhmm or -hhmm.
    const QStringView trimmed = QStringView(text).trimmed();
    const auto pieces = trimmed.split(u' ');
    if (pieces.size() != 3)
        return std::nullopt;
    const auto dayMonthYear = pieces[0].split(u'-');
    const auto hourMinuteSecond = pieces[1].split(u':');
    const QStringView zone = pieces[2];
    if (dayMonthYear.size() != 3 || hourMinuteSecond.size() != 3 || zone.size() != 5 || (zone[0] != u'+' && zone[0] != u'-'))
        return std::nullopt;
    if (dayMonthYear[0].isEmpty() || dayMonthYear[0].size() > 2 || dayMonthYear[2].size() != 4)
        return std::nullopt;
    for (const auto &piece : hourMinuteSecond)
        if (piece.size() != 2)
            return std::nullopt;
    const auto day = digits(dayMonthYear[0]);
    const auto monthNumber = month(dayMonthYear[1]);
    const auto year = digits(dayMonthYear[2]);
    const auto hour = digits(hourMinuteSecond[0]);
    const auto minute = digits(hourMinuteSecond[1]);
    const auto second = digits(hourMinuteSecond[2]);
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
