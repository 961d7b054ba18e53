// The inline images of a mail opened from the network, fetched after its first details show.
#include "Session.h"

#include "FetchFailure.h"
#include "support/Logging.h"

QCoro::Task<> Session::loadInlineImages(MailSummary summary, MailDetails fetched)
{
    const QPointer<Session> self(this);
    const Measure measure("inline images", clock());
    const quint64 generation = m_signInGeneration;
    MailDetails complete;
    std::exception_ptr failure;
    try {
        if (!summary.isICloud())
            complete = co_await mail->images(fetched, summary);
        else if (fetched.imagesPending == true)
            complete = co_await icloudDetails(summary, true);
        else
            complete = fetched;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // A later fetch-ahead run may fetch the mail again, images and all.
        fetchedAhead.remove(summary.id);
        measure.end(QStringLiteral("failed"));
        qCWarning(logSession, "inline images failed: %s", qUtf8Printable(FetchFailure::of(failure).description));
        co_return;
    }
    if (!summary.isICloud() && generation != m_signInGeneration)
        co_return;

    co_await store(complete, summary);
    if (!self)
        co_return;
    measure.end(QStringLiteral("done"));
    // The pane may already show the next mail's placeholder while it still holds these details.
    if (m_detailsFor == summary.id)
        setDetails(complete);
}
