// Newsletters of iCloud accounts go to their account's newsletter folder on the server.
#include "Session.h"

#include "support/DescribedError.h"
#include "support/Logging.h"

std::map<QString, Session::Mails> Session::groupByICloudAccount(const Mails &mails)
{
    std::map<QString, Mails> groups;
    for (const MailSummary &each : mails) {
        const auto ref = ICloudMail::parse(each.id);
        groups[ref ? ref->user : QString()].append(each);
    }
    return groups;
}

QCoro::Task<> Session::fileICloudNewsletters(Mails mails)
{
    Mails candidates;
    for (const MailSummary &each : mails) {
        if (ICloudMail::parse(each.id) && m_feed.belongsInFeed(each))
            candidates.append(each);
    }
    if (candidates.isEmpty())
        co_return;
    const QPointer<Session> self(this);
    // One account after the other, in the map's order, each finished before the next.
    const std::map<QString, Mails> groups = groupByICloudAccount(candidates);
    for (const auto &[user, group] : groups) {
        if (!self)
            co_return;
        const std::shared_ptr<ICloudMail> account = icloudAccount(user);
        if (!account)
            continue;
        const QList<Id> ids = idsOf(group);
        try {
            const Folder target = co_await ensureICloudFolder(Feed::folderName(), account);
            if (!self || !holdsICloudAccount(account))
                continue;
            co_await account->move(ids, target);
        } catch (const DescribedError &error) {
            qCWarning(logICloud, "icloud feed filing failed: %s", qUtf8Printable(error.description()));
            continue;
        }
        if (!self || !holdsICloudAccount(account))
            continue;
        const bool shown = m_selectedFolder && m_selectedFolder->kind == Folder::Kind::inbox
            && (m_selectedFolder->icloudUser() == account->user() || m_selectedFolder->isUnified());
        if (shown) {
            const QSet<Id> filed(ids.cbegin(), ids.cend());
            Mails left = m_mails;
            left.removeIf([&](const MailSummary &each) { return filed.contains(each.id); });
            setMails(std::move(left));
        }
        qCInfo(logICloud, "icloud feed: filed %lld newsletters", qlonglong(group.size()));
    }
}
