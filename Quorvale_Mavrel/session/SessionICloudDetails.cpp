// An iCloud mail as shown: fetched from its account and cleaned by the web client's sanitizer.
#include "Session.h"

#include "async/Sleep.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto workerWait = 10s;

} // namespace

QCoro::Task<MailDetails> Session::icloudDetails(MailSummary summary, bool images)
{
    const QPointer<Session> self(this);
    const auto ref = ICloudMail::parse(summary.id);
    const std::shared_ptr<ICloudMail> account = ref ? icloudAccount(ref->user) : nullptr;
    if (!account)
        throw IMAPClient::Failure(QStringLiteral("iCloud-account niet gevonden"));

    // The sanitizer runs in the web client; after ten seconds without it, its own failure speaks.
    if (!m_workerReady) {
        const CancelToken ready;
        const QMetaObject::Connection readied = connect(this, &Session::workerReadyChanged, this, [this, ready] {
            if (m_workerReady)
                ready.cancel();
        });
        const CancelToken lifetime = m_lifetime;
        const quint64 onEnd = lifetime.onCancel([ready] { ready.cancel(); });
        try {
            co_await Async::sleepFor(workerWait, ready, clock());
        } catch (const CancelledError &) {
        }
        lifetime.removeCallback(onEnd);
        if (!self || lifetime.isCancelled())
            throw CancelledError();
        disconnect(readied);
    }

    const Measure measure("icloud details", clock());
    MIMEMessage message;
    if (images) {
        message = co_await account->withImages(summary.id);
        measure.lap(QStringLiteral("message"));
    } else {
        message = co_await account->outline(summary.id);
        measure.lap(QStringLiteral("text"));
    }
    if (!self)
        throw CancelledError();
    const MailDetails details = co_await ICloudMail::details(message, summary.id, *bridge);
    if (!self)
        throw CancelledError();
    measure.end(QStringLiteral("sanitized"));
    co_return details;
}
