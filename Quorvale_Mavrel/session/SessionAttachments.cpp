// Attachments of the opened Tuta mail: the web client prepares them before they are downloaded.
#include "Session.h"

QCoro::Task<> Session::prepareAttachmentsTask(MailSummary summary)
{
    const QPointer<Session> self(this);
    const bool ready = co_await waitUntilReady(summary);
    if (!self || !ready)
        co_return;
    try {
        co_await mail->prepareAttachments(summary);
    } catch (...) {
        // The download prepares what is missing itself.
    }
}
