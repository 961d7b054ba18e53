#include "Session.h"

#include "ErrorText.h"
#include "platform/Settings.h"
#include "support/Logging.h"

#include <QPointer>

namespace {

QStringList sorted(const QSet<QString> &senders)
{
    QStringList list(senders.begin(), senders.end());
    list.sort();
    return list;
}

QString senderShown(const MailSummary &mail)
{
    return mail.senderName.isEmpty() ? mail.senderAddress : mail.senderName;
}

} // namespace

void Session::saveFeedSettings()
{
    settings().setBoolean(QStringLiteral("feedAutoFile"), m_feed.autoFile);
    settings().setStringList(QStringLiteral("feedKeepInInbox"), sorted(m_feed.keepInInbox));
    settings().setStringList(QStringLiteral("feedAlways"), sorted(m_feed.alwaysFeed));
    settings().sync();
}

QCoro::Task<> Session::fileNewsletters(Mails mails)
{
    Mails tuta;
    Mails icloud;
    for (const MailSummary &each : mails)
        (ICloudMail::parse(each.id) ? icloud : tuta).append(each);
    const QPointer<Session> self(this);
    co_await fileTutaNewsletters(std::move(tuta));
    if (self)
        co_await fileICloudNewsletters(std::move(icloud));
}

QCoro::Task<> Session::fileTutaNewsletters(Mails mails)
{
    Mails filed;
    for (const MailSummary &each : mails) {
        if (m_feed.belongsInFeed(each))
            filed.append(each);
    }
    if (filed.isEmpty())
        co_return;
    const QPointer<Session> self(this);
    try {
        const Folder target = co_await tutaFeedFolder();
        if (!self)
            co_return;
        co_await mail->move(filed, target);
    } catch (...) {
        qCCritical(logSession, "feed filing failed: %s", qUtf8Printable(errorText(std::current_exception())));
        co_return;
    }
    if (!self)
        co_return;
    if (m_selectedFolder && m_selectedFolder->kind == Folder::Kind::inbox) {
        Mails shown = m_mails;
        shown.removeIf([&](const MailSummary &each) { return listHolds(filed, each.id); });
        setMails(std::move(shown));
    }
    qCInfo(logSession, "feed: filed %lld newsletters", static_cast<long long>(filed.size()));
}

QCoro::Task<Folder> Session::tutaFeedFolder()
{
    const QPointer<Session> self(this);
    const Folder folder = co_await mail->feedFolder();
    if (self && !m_folders.contains(folder)) {
        Folders reloaded = co_await mail->folders();
        if (self)
            setFolders(std::move(reloaded));
    }
    co_return folder;
}

void Session::alwaysToFeed()
{
    const std::optional<MailSummary> chosen = selectedMail();
    if (!chosen)
        return;
    moveSenderRule(chosen->senderAddress.toLower(), &Feed::alwaysFeed, &Feed::keepInInbox);
    if (canActOnSelectedMail()) {
        removeSelection(QStringLiteral("to feed"), QStringLiteral("Naar Nieuwsbrieven verplaatsen"), QStringLiteral("Naar Nieuwsbrieven"),
            false, [this](Mails mails) { return moveToFeedOnServer(std::move(mails)); });
    }
    showNotice(senderShown(*chosen) + QStringLiteral(" gaat voortaan naar Nieuwsbrieven"));
}

void Session::keepInInbox()
{
    if (!canActOnSelectedMail())
        return;
    const std::optional<MailSummary> chosen = selectedMail();
    if (!chosen)
        return;
    const std::optional<Folder> inbox = inboxFolder(*chosen);
    if (!inbox)
        return;
    moveSenderRule(chosen->senderAddress.toLower(), &Feed::keepInInbox, &Feed::alwaysFeed);
    if (m_selectedFolder && m_selectedFolder->isFeed()) {
        removeSelection(QStringLiteral("keep in inbox"), QStringLiteral("Terugzetten naar de inbox"), std::nullopt, false,
            [this, target = *inbox](Mails mails) { return moveToInboxOnServer(std::move(mails), target); });
    }
    showNotice(senderShown(*chosen) + QStringLiteral(" blijft voortaan in je inbox"));
}

void Session::moveSenderRule(const QString &sender, QSet<QString> Feed::*into, QSet<QString> Feed::*outOf)
{
    Feed changed = m_feed;
    (changed.*into).insert(sender);
    setFeed(changed);
    (changed.*outOf).remove(sender);
    setFeed(changed);
}

std::optional<Folder> Session::inboxFolder(const MailSummary &mail) const
{
    const auto ref = ICloudMail::parse(mail.id);
    const Folders &folders = ref ? m_icloudFolders.value(ref->user) : m_folders;
    const auto found = std::find_if(folders.cbegin(), folders.cend(), [](const Folder &each) { return each.kind == Folder::Kind::inbox; });
    return found == folders.cend() ? std::nullopt : std::optional<Folder>(*found);
}

QCoro::Task<> Session::moveToFeedOnServer(Mails mails)
{
    if (mails.isEmpty())
        co_return;
    const QPointer<Session> self(this);
    const std::shared_ptr<ICloudMail> account = accountOfFirst(mails);
    if (account) {
        const Folder target = co_await ensureICloudFolder(Feed::folderName(), account);
        const QList<Id> ids = idsOf(mails);
        co_await account->move(ids, target);
        co_return;
    }
    const Folder target = co_await tutaFeedFolder();
    if (!self)
        co_return;
    co_await mail->move(mails, target);
}

QCoro::Task<> Session::moveToInboxOnServer(Mails mails, Folder inbox)
{
    if (mails.isEmpty())
        co_return;
    const std::shared_ptr<ICloudMail> account = accountOfFirst(mails);
    if (account) {
        const QList<Id> ids = idsOf(mails);
        co_await account->move(ids, inbox);
        co_return;
    }
    co_await mail->move(mails, inbox);
}

std::shared_ptr<ICloudMail> Session::accountOfFirst(const Mails &mails) const
{
    const auto ref = ICloudMail::parse(mails.first().id);
    return ref ? icloudAccount(ref->user) : nullptr;
}

void Session::selectNextUnreadNewsletter()
{
    if (!m_selectedFolder || !m_selectedFolder->isFeed())
        return;
    const std::optional<Id> after = m_selectedMailIDs.size() == 1 ? std::optional<Id>(*m_selectedMailIDs.begin()) : std::nullopt;
    if (const auto next = Feed::nextUnread(after, m_mails))
        setSelectedMailIDs(IdSet{next->id});
}

bool Session::hasFeedFolder() const
{
    const auto isFeed = [](const Folder &folder) { return folder.isFeed(); };
    if (std::any_of(m_folders.cbegin(), m_folders.cend(), isFeed))
        return true;
    for (const auto &folders : m_icloudFolders)
        if (std::any_of(folders.cbegin(), folders.cend(), isFeed))
            return true;
    return false;
}
