#include "tuta/TutaMail.h"

#include "support/Json.h"
#include "support/Logging.h"
#include "tuta/BridgeValue.h"
#include "tuta/TutaMailArguments.h"

#include <algorithm>

// Folders and the newest mails of a folder, read through the web client's entity interface.

namespace {

QJsonArray elementRef(const QString &elementId)
{
    return TutaMailArguments::list(QJsonValue::Null, elementId);
}

} // namespace

QCoro::Task<QString> TutaMail::mailSetsListId()
{
    if (m_mailSetsListId)
        co_return QString(*m_mailSetsListId); // a copy: QCoro would move the kept id out
    if (!m_mailGroupId)
        throw LoginError(QStringLiteral("Niet ingelogd"));
    const QJsonArray rootId = elementRef(*m_mailGroupId);
    const QJsonValue root = co_await load(groupRootTypeRef(), rootId);
    const auto mailbox = Json::readString(root.toObject().value(QStringLiteral("mailbox")));
    if (!mailbox)
        throw LoginError(QStringLiteral("Geen mailbox"));
    const QJsonArray boxId = elementRef(*mailbox);
    const QJsonValue box = co_await load(mailboxTypeRef(), boxId);
    const auto listId = Json::readString(box.toObject().value(QStringLiteral("mailSets")).toObject().value(QStringLiteral("mailSets")));
    if (!listId)
        throw LoginError(QStringLiteral("Geen mappen in mailbox"));
    m_mailSetsListId = *listId;
    co_return *listId;
}

QCoro::Task<QList<Folder>> TutaMail::folders()
{
    const QString listId = co_await mailSetsListId();
    const QJsonArray arguments = TutaMailArguments::list(mailSetTypeRef(), listId, QStringLiteral("------------"), 1000, false, QJsonObject());
    const QJsonValue answer = co_await callFacade(QStringLiteral("restInterface"), QStringLiteral("loadRange"), arguments);
    QList<Folder> folders;
    for (const QJsonValue &element : answer.toArray()) {
        if (auto folder = BridgeValue::folder(element))
            folders.append(std::move(*folder));
    }
    co_return Folder::sorted(folders);
}

QCoro::Task<QList<MailSummary>> TutaMail::mails(Folder folder, qint64 count)
{
    co_return (co_await mailPage(std::move(folder), count)).mails;
}

QCoro::Task<TutaMail::MailPage> TutaMail::mailPage(Folder folder, qint64 count)
{
    const QJsonArray range = TutaMailArguments::list(mailSetEntryTypeRef(), folder.entries, maxEntryId(), count, true, QJsonObject());
    const QJsonArray entries = (co_await callFacade(QStringLiteral("restInterface"), QStringLiteral("loadRange"), range)).toArray();
    // Mails of one folder may lie in several mail lists; each list is loaded in one call.
    QList<QString> listIds;
    QHash<QString, QStringList> elementIds;
    for (const QJsonValue &entry : entries) {
        const auto mailId = BridgeValue::idPair(entry.toObject().value(QStringLiteral("mail")));
        if (!mailId)
            continue;
        if (!elementIds.contains(mailId->at(0)))
            listIds.append(mailId->at(0));
        elementIds[mailId->at(0)].append(mailId->at(1));
    }

    MailPage page;
    page.entries = entries.size();
    for (const QString &listId : listIds) {
        const QJsonArray wanted = TutaMailArguments::list(mailTypeRef(), listId, QJsonArray::fromStringList(elementIds.value(listId)),
            QJsonValue::Null, QJsonObject());
        const QJsonArray loaded = (co_await callFacade(QStringLiteral("restInterface"), QStringLiteral("loadMultiple"), wanted)).toArray();
        if (!loaded.isEmpty() && loaded.first().isObject()) {
            const QJsonObject first = loaded.first().toObject();
            qCInfo(logTuta, "mail fields: unread=%s listUnsubscribe=%s",
                qUtf8Printable(BridgeValue::typeName(first.value(QStringLiteral("unread")))),
                qUtf8Printable(BridgeValue::typeName(first.value(QStringLiteral("listUnsubscribe")))));
        }
        for (const QJsonValue &element : loaded) {
            if (auto mail = BridgeValue::mailSummary(element))
                page.mails.append(std::move(*mail));
        }
    }
    const auto unread = std::count_if(page.mails.cbegin(), page.mails.cend(), [](const MailSummary &mail) { return mail.unread; });
    const auto newsletters = std::count_if(page.mails.cbegin(), page.mails.cend(), [](const MailSummary &mail) { return mail.isNewsletter; });
    qCInfo(logTuta, "mails: %lld, unread %lld, newsletters %lld", static_cast<long long>(page.mails.size()),
        static_cast<long long>(unread), static_cast<long long>(newsletters));
    sortNewestFirst(page.mails);
    co_return page;
}

QCoro::Task<std::optional<MailSummary>> TutaMail::mail(Id entryId)
{
    const QJsonArray entryRef = TutaMailArguments::id(entryId);
    const QJsonValue entry = co_await load(mailSetEntryTypeRef(), entryRef);
    const auto mailId = BridgeValue::idPair(entry.toObject().value(QStringLiteral("mail")));
    if (!mailId)
        co_return std::nullopt;
    const QJsonArray mailRef = TutaMailArguments::id(*mailId);
    co_return BridgeValue::mailSummary(co_await load(mailTypeRef(), mailRef));
}

void TutaMail::sortNewestFirst(QList<MailSummary> &mails)
{
    std::stable_sort(mails.begin(), mails.end(), [](const MailSummary &a, const MailSummary &b) { return a.received > b.received; });
}
