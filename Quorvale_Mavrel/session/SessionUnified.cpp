#include "Session.h"

#include "ErrorText.h"
#include "model/Measure.h"
#include "support/Logging.h"

#include <QPointer>
#include <algorithm>

namespace {

constexpr qint64 mailsPerSource = 50;
constexpr qsizetype mergedMails = 100;

} // namespace

Session::Folders Session::sources(const Folder &folder) const
{
    const bool newsletters = folder == Folder::unifiedFeed();
    const auto matches = [newsletters](const Folder &each) { return newsletters ? each.isFeed() : each.kind == Folder::Kind::inbox; };
    Folders found;
    const auto tuta = std::find_if(m_folders.cbegin(), m_folders.cend(), matches);
    if (tuta != m_folders.cend())
        found.append(*tuta);
    for (const auto &account : m_icloudAccounts) {
        const auto own = m_icloudFolders.constFind(account->user());
        if (own == m_icloudFolders.cend())
            continue;
        const auto match = std::find_if(own->cbegin(), own->cend(), matches);
        if (match != own->cend())
            found.append(*match);
    }
    return found;
}

QSet<QString> Session::listKeys(const Folder &folder) const
{
    QSet<QString> keys{folder.entries};
    if (folder.isUnified()) {
        for (const Folder &source : sources(folder))
            keys.insert(source.entries);
    }
    return keys;
}

QCoro::Task<Session::UnifiedList> Session::loadUnified(Folder folder)
{
    const QPointer<Session> self(this);
    UnifiedList merged;
    // Found once: accounts added or removed meanwhile change the next load, not this one.
    const Folders all = sources(folder);
    for (const Folder &source : all) {
        Measure measure("unified source", clock());
        Mails list;
        std::exception_ptr failure;
        try {
            if (source.isICloud()) {
                list = co_await icloudMails(source);
            } else if (m_state == State::Kind::loggedIn) {
                list = co_await mail->mails(source, mailsPerSource);
            } else {
                list = cache.mailsFor(source);
                merged.complete = false;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return merged;
        if (failure) {
            qCCritical(logSession, "unified: one source failed: %s", qUtf8Printable(errorText(failure)));
            list = cache.mailsFor(source);
            merged.complete = false;
        }
        merged.mails.append(list);
        measure.end(source.isICloud() ? QStringLiteral("icloud") : QStringLiteral("tuta"));
    }
    std::stable_sort(merged.mails.begin(), merged.mails.end(), [](const MailSummary &a, const MailSummary &b) { return a.received > b.received; });
    if (merged.mails.size() > mergedMails)
        merged.mails.resize(mergedMails);
    co_return merged;
}
