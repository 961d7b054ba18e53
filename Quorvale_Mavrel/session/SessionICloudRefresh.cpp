// Keeping an iCloud account current: its folders, unread counters and newest inbox mails.
#include "Session.h"

#include "platform/Notifier.h"
#include "support/DescribedError.h"
#include "support/Logging.h"

#include <algorithm>

namespace {

constexpr qint64 newestMails = 10;

// The largest UID among the iCloud ids of the list, 0 when it has none.
quint32 highestUID(const QList<MailSummary> &mails)
{
    quint32 highest = 0;
    for (const MailSummary &each : mails) {
        if (const auto ref = ICloudMail::parse(each.id))
            highest = std::max(highest, ref->uid);
    }
    return highest;
}

} // namespace

void Session::noteICloudFailure(const QString &user, const QString &text, const char *logFormat)
{
    Texts errors = m_icloudErrors;
    errors.insert(user, text);
    setICloudErrors(errors);
    qCWarning(logICloud, logFormat, qUtf8Printable(text));
}

template<typename T>
QCoro::Task<std::optional<T>> Session::icloudStep(std::shared_ptr<ICloudMail> account, QCoro::Task<T> step, const char *failureLog)
{
    const QPointer<Session> self(this);
    std::optional<T> result;
    std::optional<QString> failure;
    try {
        result = co_await std::move(step);
    } catch (const DescribedError &error) {
        failure = error.description();
    }
    if (!self || !holdsICloudAccount(account))
        co_return std::nullopt;
    if (failure)
        noteICloudFailure(account->user(), *failure, failureLog);
    co_return result;
}

QCoro::Task<> Session::loadICloudFolders(std::shared_ptr<ICloudMail> account)
{
    if (m_isOffline)
        co_return;
    const QPointer<Session> self(this);
    const QString user = account->user();
    const std::optional<Folders> listed = co_await icloudStep(account, account->folders(), "icloud folders failed: %s");
    if (!listed)
        co_return;
    const Folders folders = Folder::sorted(*listed);
    FolderLists known = m_icloudFolders;
    known.insert(user, folders);
    setICloudFolders(known);
    qCInfo(logICloud, "icloud folders: %lld", qlonglong(folders.size()));

    // A link of this account parked until its folders were known opens now.
    if (m_pendingURL) {
        const QUrl url = *m_pendingURL;
        const auto target = MailLink::icloudTarget(url);
        if (target && icloudAccount(target->user) == account) {
            const QUrl url = *m_pendingURL;
            setPendingURL(std::nullopt);
            openICloudLink(*target, url);
        }
    }
    co_await refreshICloud(account, false);
    if (self)
        co_await wakeSnoozed();
}

QCoro::Task<> Session::refreshICloud(std::shared_ptr<ICloudMail> account, bool reloadList)
{
    const QString user = account->user();
    const Folders folders = m_icloudFolders.value(user);
    if (m_isOffline || folders.isEmpty())
        co_return;
    const QPointer<Session> self(this);
    const Counters before = m_icloudUnread;

    const auto counts = co_await icloudStep(account, account->unreadCounts(folders), "icloud poll failed: %s");
    if (!counts)
        co_return;
    Counters merged = m_icloudUnread;
    for (auto count = counts->cbegin(); count != counts->cend(); ++count)
        merged.insert(count.key(), count.value());
    setICloudUnread(merged);
    Texts errors = m_icloudErrors;
    errors.remove(user);
    setICloudErrors(errors);
    updateBadge();

    bool newer = false;
    const auto inbox = std::find_if(folders.cbegin(), folders.cend(), [](const Folder &each) { return each.kind == Folder::Kind::inbox; });
    if (inbox != folders.cend()) {
        const std::optional<Mails> newest = co_await icloudStep(account, account->mails(*inbox, newestMails), "icloud poll failed: %s");
        if (!newest)
            co_return;
        const Mails &fetched = *newest;
        const quint32 newestUID = highestUID(fetched);
        newer = highestUID(cache.mailsFor(*inbox) + m_mails) < newestUID;
        // The first refresh of a run only learns where the inbox stands.
        if (icloudSeenUID.contains(user))
            announceNewICloudMail(user, fetched);
        co_await fileICloudNewsletters(fetched);
        if (!self || !holdsICloudAccount(account))
            co_return;
        icloudSeenUID.insert(user, std::max(icloudSeenUID.value(user, 0), newestUID));
    }

    if (icloudRefreshReloads(*account, reloadList, newer || m_icloudUnread != before))
        co_await loadList();
}

void Session::announceNewICloudMail(const QString &user, const Mails &fetched)
{
    const quint32 seen = icloudSeenUID.value(user);
    for (const MailSummary &each : fetched) {
        const auto ref = ICloudMail::parse(each.id);
        if (!each.unread || !ref || ref->uid <= seen || m_feed.belongsInFeed(each))
            continue;
        notifier->post(each);
        // Its body is fetched now, so that it opens at once from the announcement.
        if (!each.hasAttachments) {
            const QPointer<Session> self(this);
            Async::spawn([self, each]() -> QCoro::Task<> {
                if (self)
                    co_await self->prefetch(each);
            }, this, logICloud);
        }
    }
}

bool Session::icloudRefreshReloads(const ICloudMail &account, bool reloadList, bool changed) const
{
    if (!m_selectedFolder || m_searchResults || m_compose)
        return false;
    if (m_selectedFolder->icloudUser() != account.user() && !m_selectedFolder->isUnified())
        return false;
    return reloadList || changed || listIsStale();
}
