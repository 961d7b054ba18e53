// The IMAP commands the system uses, each on the command channel. Every command line is named
// before it is awaited: g++ 12 destroys some temporaries of a co_await expression twice.
#include "protocols/IMAPBodyStructure.h"
#include "protocols/IMAPClient.h"
#include "protocols/IMAPClientText.h"
#include "protocols/IMAPResponses.h"
#include "support/Decimal.h"
#include "support/Utf8.h"

#include <algorithm>

using namespace IMAPClientText;

namespace {

const QString summaryItems = u" (UID FLAGS INTERNALDATE ENVELOPE BODY.PEEK[HEADER.FIELDS (LIST-UNSUBSCRIBE CONTENT-TYPE)])"_qs;

IMAPClient::Failure notFound(quint32 uid)
{
    return IMAPClient::Failure(u"bericht "_qs + QString::number(uid) + u" niet gevonden"_qs, true, true);
}

// The mailbox as a command names it; INBOX is the same mailbox in any letter case.
QString mailboxKey(const QString &folder)
{
    return mailbox(folder.compare(u"INBOX", Qt::CaseInsensitive) == 0 ? u"INBOX"_qs : folder);
}

} // namespace

QCoro::Task<> IMAPClient::login(QString user, QString password)
{
    const QString line = u"LOGIN "_qs + quoted(user) + u' ' + quoted(password);
    co_await command(line, u"LOGIN …"_qs);
}

QCoro::Task<QList<IMAPFolder>> IMAPClient::folders()
{
    const auto responses = co_await command(u"LIST \"\" \"*\""_qs);
    QList<IMAPFolder> result;
    for (const auto &response : responses)
        if (auto folder = IMAP::folder(response))
            result.append(std::move(*folder));
    co_return result;
}

QCoro::Task<qint64> IMAPClient::select(QString folder)
{
    const QString line = u"SELECT "_qs + mailbox(folder);
    m_selected.reset(); // a refused SELECT leaves no mailbox selected
    const auto responses = co_await command(line);
    m_selected = mailboxKey(folder);
    for (const auto &response : responses) {
        const QString text = Utf8::decodeLossy(response);
        if (!text.endsWith(u" EXISTS"))
            continue;
        const auto words = QStringView(text).sliced(std::min<qsizetype>(2, text.size())).split(u' ');
        if (const auto count = Decimal::parse<qint64>(words.front()))
            co_return *count;
    }
    co_return 0;
}

QCoro::Task<QList<IMAPMessage>> IMAPClient::newest(qint64 count, qint64 of)
{
    if (of < 1)
        co_return {};
    const qint64 first = std::max<qint64>(1, of - count + 1);
    const QString line = u"FETCH "_qs + QString::number(first) + u':' + QString::number(of) + summaryItems;
    const auto responses = co_await command(line);
    QList<IMAPMessage> messages;
    for (const auto &response : responses)
        if (auto message = IMAP::message(response))
            messages.append(std::move(*message));
    std::stable_sort(messages.begin(), messages.end(), [](const IMAPMessage &a, const IMAPMessage &b) { return a.received > b.received; });
    co_return messages;
}

QCoro::Task<QList<quint32>> IMAPClient::search(QString messageId)
{
    const QString line = u"UID SEARCH HEADER MESSAGE-ID "_qs + quoted(messageId);
    const auto responses = co_await command(line);
    QList<quint32> uids;
    for (const auto &response : responses) {
        if (!response.startsWith("* SEARCH"))
            continue;
        const QString rest = Utf8::decodeLossy(QByteArrayView(response).sliced(8));
        for (const auto piece : QStringView(rest).split(u' ', Qt::SkipEmptyParts))
            if (const auto uid = Decimal::parse<quint32>(piece))
                uids.append(*uid);
    }
    co_return uids;
}

QCoro::Task<std::optional<IMAPMessage>> IMAPClient::envelope(quint32 uid)
{
    const QString line = u"UID FETCH "_qs + QString::number(uid) + summaryItems;
    const auto responses = co_await command(line);
    for (const auto &response : responses)
        if (auto message = IMAP::message(response))
            co_return message;
    co_return std::nullopt;
}

QCoro::Task<IMAPClient::Outline> IMAPClient::outline(quint32 uid)
{
    const QString line = u"UID FETCH "_qs + QString::number(uid) + u" (UID BODYSTRUCTURE BODY.PEEK[HEADER])"_qs;
    const auto responses = co_await command(line);
    for (const auto &response : responses) {
        const auto items = IMAP::fetchItems(response);
        if (!items || !items->contains(u"BODYSTRUCTURE"_qs))
            continue;
        Outline outline;
        outline.header = IMAP::data(items->value(u"BODY[HEADER]"_qs)).value_or(QByteArray());
        IMAP::leaves(items->value(u"BODYSTRUCTURE"_qs), QString(), outline.leaves);
        co_return outline;
    }
    throw notFound(uid);
}

QCoro::Task<QMap<QString, QByteArray>> IMAPClient::parts(quint32 uid, QStringList paths)
{
    if (paths.isEmpty())
        co_return {};
    QStringList sections;
    for (const auto &path : paths)
        sections.append(u"BODY.PEEK["_qs + path + u']');
    const QString line = u"UID FETCH "_qs + QString::number(uid) + u" ("_qs + sections.join(u' ') + u')';
    const auto responses = co_await command(line);
    QMap<QString, QByteArray> result;
    for (const auto &response : responses) {
        const auto items = IMAP::fetchItems(response);
        if (!items)
            continue;
        for (const auto &path : paths) {
            const QString key = u"BODY["_qs + path.toUpper() + u']';
            if (!items->contains(key))
                continue;
            if (auto bytes = IMAP::data(items->value(key)))
                result.insert(path, std::move(*bytes));
        }
    }
    co_return result;
}

QCoro::Task<QByteArray> IMAPClient::message(quint32 uid)
{
    const QString line = u"UID FETCH "_qs + QString::number(uid) + u" (BODY.PEEK[])"_qs;
    const auto responses = co_await command(line);
    for (const auto &response : responses) {
        const auto items = IMAP::fetchItems(response);
        if (!items || !items->contains(u"BODY[]"_qs))
            continue;
        if (auto bytes = IMAP::data(items->value(u"BODY[]"_qs)))
            co_return std::move(*bytes);
    }
    throw notFound(uid);
}

QCoro::Task<> IMAPClient::setSeen(bool seen, QList<quint32> uids)
{
    if (uids.isEmpty())
        co_return;
    const QString line = u"UID STORE "_qs + uidSet(uids) + (seen ? u" +"_qs : u" -"_qs) + u"FLAGS.SILENT (\\Seen)"_qs;
    co_await command(line);
}

QCoro::Task<qint64> IMAPClient::unseen(QString folder)
{
    // On the selected mailbox the server may answer from what this session was last told; NOOP
    // lets it report the changes since, so the count is current.
    if (m_selected == mailboxKey(folder))
        co_await command(u"NOOP"_qs);
    const QString line = u"STATUS "_qs + mailbox(folder) + u" (UNSEEN)"_qs;
    const auto responses = co_await command(line);
    // Only the attribute list after the mailbox name counts: the name itself may read "UNSEEN 5".
    for (const auto &response : responses) {
        IMAP::Cursor cursor{response};
        const auto star = IMAP::tokenize(cursor);
        const auto word = IMAP::tokenize(cursor);
        const auto name = IMAP::tokenize(cursor);
        const auto attributes = IMAP::tokenize(cursor);
        if (!star || !word || !name || !attributes || !attributes->isList() || IMAP::text(*star) != u"*"
            || IMAP::text(*word).value_or(QString()).toUpper() != u"STATUS")
            continue;
        const auto &elements = attributes->items;
        for (size_t i = 0; i + 1 < elements.size(); i += 2) {
            if (IMAP::text(elements[i]).value_or(QString()).toUpper() != u"UNSEEN")
                continue;
            if (const auto count = Decimal::parse<qint64>(IMAP::text(elements[i + 1]).value_or(QString())))
                co_return *count;
        }
    }
    co_return 0;
}

QCoro::Task<> IMAPClient::deleteFinally(QList<quint32> uids)
{
    if (uids.isEmpty())
        co_return;
    const QString set = uidSet(uids);
    const QString markDeleted = u"UID STORE "_qs + set + u" +FLAGS.SILENT (\\Deleted)"_qs;
    co_await command(markDeleted);
    const QString expunge = u"UID EXPUNGE "_qs + set;
    co_await command(expunge);
}

QCoro::Task<> IMAPClient::append(QString folder, QByteArray message, QString flags)
{
    const QByteArray line = (u" APPEND "_qs + mailbox(folder) + u' ' + flags + u" {"_qs + QString::number(message.size()) + u'}').toUtf8();
    refuseLineBreaks(line);
    const QByteArray tag = nextTag();
    send(tag + line + "\r\n");
    QByteArray response;
    // Untagged responses may come before the continuation request; they are not a refusal.
    do
        response = co_await readResponse(m_options.replyTimeout);
    while (response.startsWith('*'));
    if (!response.startsWith('+'))
        throw Failure(u"APPEND: "_qs + head(response, 80), true);
    send(message + "\r\n");
    const QByteArray tagged = tag + ' ';
    for (;;) {
        response = co_await readResponse(m_options.replyTimeout);
        if (!response.startsWith(tagged))
            continue;
        const QString reply = head(response, 120);
        if (reply.sliced(tagged.size()).startsWith(u"OK"))
            co_return;
        throw Failure(u"APPEND: "_qs + reply, true);
    }
}

QCoro::Task<> IMAPClient::addFlag(QString flag, QList<quint32> uids)
{
    if (uids.isEmpty())
        co_return;
    const QString line = u"UID STORE "_qs + uidSet(uids) + u" +FLAGS.SILENT ("_qs + flag + u')';
    co_await command(line);
}

QCoro::Task<> IMAPClient::create(QString folder)
{
    const QString line = u"CREATE "_qs + mailbox(folder);
    co_await command(line);
}

QCoro::Task<> IMAPClient::move(QList<quint32> uids, QString folder)
{
    if (uids.isEmpty())
        co_return;
    const QString line = u"UID MOVE "_qs + uidSet(uids) + u' ' + mailbox(folder);
    co_await command(line);
}
