// The session's side of the local feed: the newsletter folders of every account as feed items,
// one item with its HTML, and read changes made by the feed reader.
#include "Session.h"

#include "protocols/MIME.h"

#include <QPointer>
#include <algorithm>

namespace {

std::optional<QString> absolute(const std::optional<QUrl> &link)
{
    return link ? std::optional<QString>(link->toString(QUrl::FullyEncoded)) : std::nullopt;
}

// A mail of a list as the feed shows it; `pair` is the item's id.
FeedItem listItem(const MailSummary &mail, const Id &pair, std::optional<QUrl> link)
{
    FeedItem item;
    item.id = pair.join(u'/');
    item.title = mail.subject;
    item.author = mail.senderName.isEmpty() ? mail.senderAddress : mail.senderName;
    item.date = mail.received;
    item.unread = mail.unread;
    item.link = absolute(link);
    return item;
}

} // namespace

QCoro::Task<QList<FeedItem>> Session::feedItems()
{
    const QPointer<Session> self(this);
    QList<FeedItem> items;
    if (m_state == State::Kind::loggedIn) {
        const Folder folder = co_await mail->feedFolder();
        if (!self)
            co_return {};
        const Mails mails = co_await mail->mails(folder, 100);
        if (!self)
            co_return {};
        for (const MailSummary &each : mails)
            items.append(listItem(each, each.id, MailLink::kelv(each.id, std::nullopt)));
    }
    const Accounts accounts = m_icloudAccounts;
    for (const std::shared_ptr<ICloudMail> &account : accounts) {
        const Folders folders = m_icloudFolders.value(account->user());
        const auto feed = std::find_if(folders.cbegin(), folders.cend(), [](const Folder &each) { return each.isFeed(); });
        if (feed == folders.cend())
            continue;
        const Mails mails = co_await account->mails(*feed, 100);
        if (!self)
            co_return {};
        for (const MailSummary &each : mails) {
            if (const auto pair = ICloudMail::naxoId(each.id))
                items.append(listItem(each, *pair, MailLink::kelvICloud(each.id, std::nullopt)));
        }
    }
    // Equal dates keep the order gathered: Tuta first, then the accounts in order.
    std::stable_sort(items.begin(), items.end(), [](const FeedItem &a, const FeedItem &b) { return a.date > b.date; });
    co_return items;
}

QCoro::Task<std::optional<FeedItem>> Session::feedItem(Id id)
{
    const QPointer<Session> self(this);
    const std::optional<ICloudFeedTarget> target = icloudFeedTarget(id);
    if (target) {
        const MIMEMessage message = co_await target->account->message(target->mailId);
        if (!self)
            co_return std::nullopt;
        const MailDetails details = co_await ICloudMail::details(message, target->mailId, *bridge);
        if (!self)
            co_return std::nullopt;
        FeedItem item;
        item.id = id.join(u'/');
        item.title = MIME::decodeWords(message.header(QStringLiteral("Subject")).value_or(QString()));
        const QList<Address> from = message.addresses(QStringLiteral("From"));
        if (!from.isEmpty())
            item.author = from.first().name.isEmpty() ? from.first().address : from.first().name;
        item.date = message.date().value_or(now());
        const auto shown = std::find_if(m_mails.cbegin(), m_mails.cend(), [&](const MailSummary &each) { return each.id == target->mailId; });
        item.unread = shown != m_mails.cend() && shown->unread;
        item.link = absolute(MailLink::kelvICloud(target->mailId, message.header(QStringLiteral("Message-ID"))));
        item.html = details.htmlWithoutTrackers.value_or(details.html);
        co_return item;
    }
    const TutaMail::Info info = co_await mail->info(id);
    if (!self || !info.mail)
        co_return std::nullopt;
    Folder folder;
    try {
        folder = co_await mail->feedFolder();
    } catch (...) {
        co_return std::nullopt; // without its folder the mail cannot be shown to be a newsletter
    }
    if (!self || !info.sets.contains(folder.id))
        co_return std::nullopt;
    const MailDetails details = co_await mail->details(*info.mail, true);
    if (!self)
        co_return std::nullopt;
    FeedItem item = listItem(*info.mail, id, MailLink::kelv(id, info.messageId));
    item.html = details.htmlWithoutTrackers.value_or(details.html);
    co_return item;
}

QCoro::Task<> Session::setFeedItemRead(Id id, bool read)
{
    const QPointer<Session> self(this);
    const std::optional<ICloudFeedTarget> target = icloudFeedTarget(id);
    if (target) {
        const QList<Id> ids{target->mailId};
        co_await target->account->setUnread(!read, ids);
        if (self)
            patchShownRead(target->mailId, read);
        co_return;
    }
    const TutaMail::Info info = co_await mail->info(id);
    if (!self)
        co_return;
    Folder folder;
    try {
        folder = co_await mail->feedFolder();
    } catch (...) {
        co_return; // nothing is changed for a mail not known to be a newsletter
    }
    if (!self || !info.sets.contains(folder.id))
        co_return;
    const QList<Id> ids{id};
    co_await mail->setUnread(!read, ids);
    if (self)
        patchShownRead(id, read);
}

std::optional<Session::ICloudFeedTarget> Session::icloudFeedTarget(const Id &id) const
{
    const std::optional<Id> mailId = ICloudMail::fromNaxoId(id);
    if (!mailId)
        return std::nullopt;
    const auto ref = ICloudMail::parse(*mailId);
    if (!ref || ref->folder != Feed::folderName())
        return std::nullopt;
    const std::shared_ptr<ICloudMail> account = icloudAccount(ref->user);
    if (!account)
        return std::nullopt;
    return ICloudFeedTarget{account, *mailId};
}

void Session::patchShownRead(const Id &id, bool read)
{
    Mails shown = m_mails;
    const auto found = std::find_if(shown.begin(), shown.end(), [&](const MailSummary &each) { return each.id == id; });
    if (found == shown.end())
        return;
    found->unread = !read;
    setMails(std::move(shown));
}
