#include "tuta/TutaMail.h"

#include "tuta/TutaMailArguments.h"

#include <QPointer>

// The folders "Later" and "Nieuwsbrieven": found by exact name among the top-level custom
// folders, created on first need, and merged when the account holds a name more than once.

namespace {

bool isSpecialFolder(const Folder &folder, const QString &name)
{
    return folder.kind == Folder::Kind::custom && !folder.parent && folder.name == name && folder.id.size() == 2;
}

} // namespace

std::optional<Folder> TutaMail::findFolder(const QString &name, const QList<Folder> &folders)
{
    std::optional<Folder> chosen;
    for (const Folder &folder : folders) {
        if (isSpecialFolder(folder, name) && (!chosen || folder.id.at(1) < chosen->id.at(1)))
            chosen = folder;
    }
    return chosen;
}

QCoro::Task<Folder> TutaMail::laterFolder()
{
    co_return co_await folder(Folder::laterName());
}

QCoro::Task<Folder> TutaMail::feedFolder()
{
    co_return co_await folder(Folder::newsletterName());
}

QCoro::Task<Folder> TutaMail::folder(QString name)
{
    if (m_creating.contains(name)) {
        const Async::SharedResult<Folder> running = m_creating.value(name);
        co_return co_await running.wait();
    }

    // This caller starts the creation, and only it removes the entry again, so that no later
    // caller can start a second creation while this one runs.
    const QPointer<TutaMail> self(this);
    Async::SharedResult<Folder> creation;
    m_creating.insert(name, creation);
    std::exception_ptr failure;
    std::optional<Folder> created;
    try {
        created = co_await createFolder(name);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        m_creating.remove(name);
    if (failure)
        creation.reject(failure);
    else
        creation.resolve(*created);
    co_return co_await creation.wait();
}

QCoro::Task<Folder> TutaMail::createFolder(QString name)
{
    if (auto found = findFolder(name, co_await folders()))
        co_return *found;
    if (!m_mailGroupId)
        throw LoginError(QStringLiteral("Niet ingelogd"));
    const QJsonArray arguments = TutaMailArguments::list(name, *m_mailGroupId);
    co_await callShim(QStringLiteral("createFolder"), arguments);
    // The new folder shows up in the folder list only once the web client has synced it.
    for (int lookup = 0; lookup < createLookups; ++lookup) {
        if (auto found = findFolder(name, co_await folders()))
            co_return *found;
        co_await pause(m_waits.afterLookup, m_lifetime);
    }
    throw LoginError(QStringLiteral("Map ") + name + QStringLiteral(" kon niet gemaakt worden"));
}

QCoro::Task<qint64> TutaMail::mergeDuplicates(QStringList names, CancelToken token)
{
    const QList<Folder> all = co_await folders();
    token.throwIfCancelled();
    qint64 deleted = 0;
    for (const QString &name : names) {
        const auto keep = findFolder(name, all);
        if (!keep)
            continue;
        for (const Folder &duplicate : all) {
            if (isSpecialFolder(duplicate, name) && duplicate.id != keep->id && co_await mergeInto(duplicate, *keep, token))
                ++deleted;
        }
    }
    co_return deleted;
}

QCoro::Task<bool> TutaMail::mergeInto(Folder duplicate, Folder keep, CancelToken token)
{
    for (int moves = 0; moves < mergeMovesPerFolder; ++moves) {
        const QList<MailSummary> page = co_await mails(duplicate, mergePageSize);
        token.throwIfCancelled();
        if (page.isEmpty())
            break;
        co_await move(page, keep);
        co_await pause(m_waits.afterMergeMove, token);
    }
    // Deleted only when the server lists no entry in it any more: mails that could not be read
    // (and so were not moved) must not go down with the folder.
    const MailPage rest = co_await mailPage(duplicate, mergePageSize);
    token.throwIfCancelled();
    if (rest.entries > 0)
        co_return false;
    const QJsonArray arguments = TutaMailArguments::list(TutaMailArguments::id(duplicate.id));
    co_await callShim(QStringLiteral("deleteFolder"), arguments);
    co_return true;
}

QCoro::Task<std::optional<MailSummary>> TutaMail::wake(Id mailId, Folder later, Folder inbox)
{
    const Info found = co_await info(mailId);
    if (!found.sets.contains(later.id) || !found.mail)
        co_return std::nullopt;
    const QList<Id> ids{mailId};
    co_await moveIds(ids, std::move(inbox));
    co_await setUnread(true, ids);
    co_return found.mail->with(true);
}
