// Showing the selected mail: from the body store when it is there, else from its account.
#include "Session.h"

#include "FetchFailure.h"
#include "async/Sleep.h"
#include "model/BodyStore.h"
#include "support/Logging.h"

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto fetchDelay = 100ms; // a selection that moves on quickly costs no fetch

} // namespace

bool Session::isSingleSelection(const Id &mailId) const
{
    return m_selectedMailIDs.size() == 1 && *m_selectedMailIDs.cbegin() == mailId;
}

bool Session::ownsOpenMeasure(quint64 open) const
{
    return openMeasure && m_opens == open;
}

QCoro::Task<MailDetails> Session::fetchDetails(MailSummary summary, bool images)
{
    if (summary.isICloud())
        co_return co_await icloudDetails(summary, images);
    co_return co_await mail->details(summary, images);
}

QCoro::Task<> Session::openSelectedMail()
{
    const QPointer<Session> self(this);
    if (m_error)
        setError(std::nullopt);
    if (m_waitingForConnection)
        setWaitingForConnection(std::nullopt);
    if (openMeasure)
        openMeasure->end(QStringLiteral("left before it was shown"));
    openMeasure.reset();

    const std::optional<MailSummary> selected = selectedMail();
    if (!selected) {
        setDetails(std::nullopt);
        if (m_detailsFor)
            setDetailsFor(std::nullopt);
        co_return;
    }
    const MailSummary summary = *selected;
    openMeasure = std::make_unique<Measure>("open mail", clock());
    const quint64 open = ++m_opens;
    attachmentsPrepared.reset(); // a preparation still running is forgotten, not cancelled
    const bool autoRead = summary.unread && pickedByMavrel != summary.id;

    const std::optional<MailDetails> stored = co_await bodies->details(summary);
    if (!self)
        co_return;
    if (stored) {
        if (isSingleSelection(summary.id)) {
            if (ownsOpenMeasure(open))
                openMeasure->lap(QStringLiteral("from disk"));
            setDetails(stored);
            setDetailsFor(summary.id);
            if (autoRead)
                startTask(&Session::autoMarkReadTask, summary);
            if (!summary.isICloud() && !stored->allAttachmentIds.isEmpty()) {
                attachmentsPrepared = Task::start([self, summary](CancelToken) -> QCoro::Task<> {
                    if (self)
                        co_await self->prepareAttachmentsTask(summary);
                }, this);
            }
        }
        scheduleFetchAhead(); // the measure stays open until the body view reports the page shown
        co_return;
    }

    if ((!summary.isICloud() && m_state != State::Kind::loggedIn) || !network->isOnline()) {
        if (isSingleSelection(summary.id)) {
            setDetails(std::nullopt);
            if (m_detailsFor)
                setDetailsFor(std::nullopt);
            setWaitingForConnection(summary.id);
            if (ownsOpenMeasure(open)) {
                openMeasure->end(QStringLiteral("waiting for a connection"));
                openMeasure.reset();
            }
        }
        scheduleFetchAhead();
        co_return;
    }

    if (autoRead)
        startTask(&Session::autoMarkReadTask, summary);
    try {
        co_await Async::sleepFor(fetchDelay, m_lifetime, clock());
    } catch (const CancelledError &) {
    }
    if (!self)
        co_return;
    if (!isSingleSelection(summary.id)) {
        scheduleFetchAhead();
        co_return;
    }

    const quint64 generation = m_signInGeneration;
    MailDetails fetched;
    std::exception_ptr failure;
    try {
        fetched = co_await fetchDetails(summary, false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        co_await openFailed(summary, failure);
        co_return;
    }
    // A Tuta mail fetched under an earlier sign-in belongs to nobody now.
    if (!summary.isICloud() && generation != m_signInGeneration)
        co_return;

    // Stored before the selection is looked at again: the next open of this mail needs no fetch.
    co_await store(fetched, summary);
    if (!self || (!summary.isICloud() && generation != m_signInGeneration))
        co_return;
    fetchedAhead.insert(summary.id);
    if (fetched.imagesPending == true)
        startTask(&Session::loadInlineImages, summary, fetched);
    if (isSingleSelection(summary.id)) {
        if (ownsOpenMeasure(open))
            openMeasure->lap(QStringLiteral("fetched"));
        setDetails(fetched);
        setDetailsFor(summary.id);
    }
    scheduleFetchAhead();
}

QCoro::Task<> Session::openFailed(MailSummary summary, std::exception_ptr failure)
{
    const QPointer<Session> self(this);
    const FetchFailure fetchFailure = FetchFailure::of(failure);
    if (!fetchFailure.notFound) {
        setError(message(fetchFailure.description));
        qCWarning(logSession, "details failed: %s", qUtf8Printable(fetchFailure.description));
        scheduleFetchAhead();
        co_return;
    }

    qCInfo(logSession, "details: mail no longer in its folder, reloading");
    const Mails previous = m_mails;
    Mails remaining = m_mails;
    remaining.removeIf([&](const MailSummary &each) { return each.id == summary.id; });
    setMails(remaining);
    if (m_searchResults) {
        if (isSingleSelection(summary.id))
            setSelectedMailIDs({});
    } else {
        reconcileSelection(previous);
    }
    co_await loadList();
    if (self)
        scheduleFetchAhead();
}

QCoro::Task<> Session::store(MailDetails details, MailSummary summary)
{
    updatePreview(summary.id, details.preview);
    // Drafts change, and details without their inline images are stored once the images are in.
    if (details.isDraft || details.imagesPending == true)
        co_return;
    try {
        co_await bodies->store(details, summary);
    } catch (const DescribedError &error) {
        qCWarning(logSession, "storing a body failed: %s", qUtf8Printable(error.description()));
    }
}

void Session::updatePreview(const Id &mailId, const std::optional<QString> &text)
{
    if (!text)
        return;
    const auto found = std::find_if(m_mails.cbegin(), m_mails.cend(), [&](const MailSummary &each) { return each.id == mailId; });
    if (found == m_mails.cend() || found->preview)
        return;
    Mails list = m_mails;
    list[found - m_mails.cbegin()].preview = text;
    setMails(list);
    if (m_selectedFolder)
        cache.store(m_mails, *m_selectedFolder);
    scheduleCacheSave();
}

void Session::mailShown()
{
    if (openMeasure)
        openMeasure->end(QStringLiteral("shown"));
    openMeasure.reset();
}
