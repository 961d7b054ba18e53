// Filling the body store before mails are opened: the selection's neighbours, the unread and
// the rest of the shown list, and every account's cached inbox.
#include "Session.h"

#include "FetchFailure.h"
#include "async/Sleep.h"
#include "async/TaskGroup.h"
#include "model/BodyStore.h"
#include "support/Logging.h"

#include <algorithm>
#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr auto quietTime = 300ms; // opens and list loads in quick succession make one run
constexpr int tutaWidth = 5;
constexpr int icloudWidth = 1;
constexpr qsizetype neighboursBefore = 2;
constexpr qsizetype neighboursAfter = 2;

bool is(const std::optional<Folder> &folder, std::initializer_list<Folder::Kind> kinds)
{
    return folder && std::find(kinds.begin(), kinds.end(), folder->kind) != kinds.end();
}

} // namespace

void Session::scheduleFetchAhead()
{
    if (fetchAheadTask)
        fetchAheadTask->cancel();
    const QPointer<Session> self(this);
    fetchAheadTask = Task::start([self](CancelToken token) -> QCoro::Task<> {
        if (self)
            co_await self->fetchAhead(token);
    }, this);
}

QCoro::Task<> Session::fetchAhead(CancelToken token)
{
    const QPointer<Session> self(this);
    try {
        co_await Async::sleepFor(quietTime, token, clock());
    } catch (const CancelledError &) {
    }
    if (!self || token.isCancelled())
        co_return;

    const Mails wanted = co_await wantedForFetchAhead(fetchAheadCandidates());
    if (!self || wanted.isEmpty() || token.isCancelled() || !network->isOnline() || network->isLimited())
        co_return;

    const Measure measure("fetch ahead", clock());
    const QHash<QString, Mails> groups = byAccount(wanted);
    std::vector<QCoro::Task<>> accounts;
    for (auto group = groups.cbegin(); group != groups.cend(); ++group)
        accounts.push_back(prefetchInChunks(group.value(), group.key() == QLatin1String("tuta") ? tutaWidth : icloudWidth, token));
    co_await Async::whenAll(std::move(accounts));
    if (self)
        measure.end(QString::number(wanted.size()) + QStringLiteral(" wanted"));
}

QCoro::Task<Session::Mails> Session::wantedForFetchAhead(Mails candidates)
{
    const QPointer<Session> self(this);
    Mails wanted;
    for (const MailSummary &candidate : candidates) {
        if (fetchedAhead.contains(candidate.id) || (!candidate.isICloud() && m_state != State::Kind::loggedIn))
            continue;
        const bool stored = co_await bodies->has(candidate.id);
        if (!self)
            co_return Mails{};
        if (!stored) {
            wanted.append(candidate);
        } else if (!candidate.preview) {
            // The index says it is stored; only a row without a preview is worth a file read.
            const std::optional<MailDetails> details = co_await bodies->details(candidate);
            if (!self)
                co_return Mails{};
            if (details)
                updatePreview(candidate.id, details->preview);
        }
    }
    co_return wanted;
}

Session::Mails Session::fetchAheadCandidates() const
{
    if (is(m_selectedFolder, {Folder::Kind::draft, Folder::Kind::scheduled}))
        return {};
    const Mails &shown = m_searchResults ? *m_searchResults : m_mails;
    Mails candidates;
    if (m_selectedMailIDs.size() == 1) {
        const Id &selected = *m_selectedMailIDs.cbegin();
        const auto found = std::find_if(shown.cbegin(), shown.cend(), [&](const MailSummary &mail) { return mail.id == selected; });
        if (found != shown.cend()) {
            const qsizetype index = found - shown.cbegin();
            const qsizetype first = std::max<qsizetype>(0, index - neighboursBefore);
            const qsizetype end = std::min<qsizetype>(shown.size(), index + neighboursAfter + 1);
            candidates.append(shown.mid(first, end - first));
        }
    }
    if (!is(m_selectedFolder, {Folder::Kind::trash, Folder::Kind::spam})) {
        std::copy_if(m_mails.cbegin(), m_mails.cend(), std::back_inserter(candidates), [](const MailSummary &mail) { return mail.unread; });
        candidates.append(m_mails);
    }
    const auto addInboxes = [&](const Folders &folders) {
        for (const Folder &folder : folders) {
            if (folder.kind == Folder::Kind::inbox)
                candidates.append(cache.mailsFor(folder));
        }
    };
    addInboxes(m_folders);
    for (const Folders &accountFolders : m_icloudFolders)
        addInboxes(accountFolders);

    QSet<Id> seen;
    Mails result;
    for (const MailSummary &candidate : std::as_const(candidates)) {
        if (!seen.contains(candidate.id)) {
            seen.insert(candidate.id);
            result.append(candidate);
        }
    }
    return result;
}

QCoro::Task<> Session::prefetchInChunks(Mails mails, int width, CancelToken token)
{
    const QPointer<Session> self(this);
    const qsizetype step = std::max(1, width); // the callers pass 5 or 1
    for (qsizetype start = 0; start < mails.size(); start += step) {
        if (!self || token.isCancelled() || !network->isOnline() || network->isLimited())
            co_return;
        std::vector<QCoro::Task<bool>> chunk;
        for (qsizetype index = start; index < std::min(start + step, mails.size()); ++index)
            chunk.push_back(prefetch(mails[index], token));
        const QList<bool> results = co_await Async::whenAll(std::move(chunk));
        if (results.contains(false))
            co_return; // the rest of this account waits for a later run
    }
}

// A fetch once begun runs to its end: the token stops only what has not started.
QCoro::Task<bool> Session::prefetch(MailSummary summary, CancelToken)
{
    const QPointer<Session> self(this);
    fetchedAhead.insert(summary.id);
    const quint64 generation = m_signInGeneration;
    MailDetails details;
    std::exception_ptr failure;
    try {
        details = co_await fetchDetails(summary, true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure) {
        const FetchFailure fetchFailure = FetchFailure::of(failure);
        if (fetchFailure.notFound)
            co_return true;
        qCWarning(logSession, "fetch ahead failed: %s", qUtf8Printable(fetchFailure.description));
        co_return false;
    }
    if (!summary.isICloud() && generation != m_signInGeneration)
        co_return false; // signed out meanwhile: this account has nothing more to fetch
    co_await store(details, summary);
    co_return true;
}
