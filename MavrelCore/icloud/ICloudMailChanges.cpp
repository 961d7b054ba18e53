// Changes to mails on the server: read state, moves, deletes, snooze and wake.
#include "icloud/ICloudMail.h"

QCoro::Task<> ICloudMail::forEachFolder(QList<Id> ids, UidsBody body)
{
    const auto keep = weak_from_this().lock();
    QList<MailRef> refs;
    for (const Id &id : ids) {
        if (auto ref = parse(id))
            refs.append(*ref);
    }
    const auto groups = groupByFolder(refs);
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        const QString folder = group.key();
        QList<quint32> uids;
        for (const MailRef &ref : group.value())
            uids.append(ref.uid);
        co_await run([&](IMAPClient &client) -> QCoro::Task<> {
            co_await selectIfNeeded(client, folder);
            co_await body(client, uids);
        });
    }
}

// Each body is named before it is awaited: g++ 12 destroys the captures of a closure built
// inside a co_await expression twice.
QCoro::Task<> ICloudMail::setUnread(bool unread, QList<Id> ids)
{
    const UidsBody setSeen = [unread](IMAPClient &client, QList<quint32> uids) { return client.setSeen(!unread, uids); };
    co_await forEachFolder(ids, setSeen);
}

QCoro::Task<> ICloudMail::move(QList<Id> ids, Folder target)
{
    const UidsBody moveThere = [name = target.name](IMAPClient &client, QList<quint32> uids) { return client.move(uids, name); };
    co_await forEachFolder(ids, moveThere);
}

QCoro::Task<> ICloudMail::delete_(QList<Id> ids, Folder from, std::optional<Folder> trash)
{
    const bool finally = from.kind == Folder::Kind::trash || from.kind == Folder::Kind::spam || !trash;
    if (finally) {
        const UidsBody expunge = [](IMAPClient &client, QList<quint32> uids) { return client.deleteFinally(uids); };
        co_await forEachFolder(ids, expunge);
    } else {
        co_await move(ids, *trash);
    }
}

QCoro::Task<std::optional<ICloudMail::Snoozed>> ICloudMail::snooze(Id id, Folder target)
{
    const auto keep = weak_from_this().lock();
    const auto messageId = searchable((co_await outline(id)).header(QStringLiteral("Message-ID")));
    if (!messageId)
        co_return std::nullopt;
    const QList<Id> moved{id};
    co_await move(moved, target);
    std::optional<Snoozed> result;
    co_await run([&](IMAPClient &client) -> QCoro::Task<> {
        co_await select(client, target.name);
        const auto uids = co_await client.search(*messageId);
        result.reset();
        if (!uids.isEmpty())
            result = Snoozed{mailId(m_user, target.name, highest(uids)), *messageId};
    });
    co_return result;
}

QCoro::Task<std::optional<MailSummary>> ICloudMail::wake(QString messageId, Folder later, Folder inbox)
{
    const auto keep = weak_from_this().lock();
    if (!searchable(messageId))
        co_return std::nullopt;
    std::optional<MailSummary> result;
    co_await run([&](IMAPClient &client) -> QCoro::Task<> {
        result.reset();
        co_await select(client, later.name);
        const auto snoozed = co_await client.search(messageId);
        if (snoozed.isEmpty())
            co_return;
        co_await client.setSeen(false, snoozed);
        co_await client.move(snoozed, inbox.name);
        co_await select(client, inbox.name);
        const auto woken = co_await client.search(messageId);
        if (woken.isEmpty())
            co_return;
        if (const auto envelope = co_await client.envelope(highest(woken)))
            result = summary(*envelope, m_user, inbox.name);
    });
    co_return result;
}
