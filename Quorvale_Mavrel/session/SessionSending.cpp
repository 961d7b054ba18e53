// Sending a written message: through the iCloud account it names or through Tuta, now with a
// 10-second undo or at a chosen time, and taking a send back into the compose window.
#include "Session.h"

#include "ErrorText.h"
#include "model/QuoteDateStyle.h"
#include "async/Sleep.h"
#include "support/Logging.h"

#include <QPointer>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto undoWindow = 10s;

// Weekday in full, day, abbreviated month, the locale's hour and the minutes.
constexpr QStringView scheduledSkeleton = u"EEEEdMMMjmm";

} // namespace

QCoro::Task<std::optional<QString>> Session::send(Compose compose, std::optional<Date> at)
{
    if (compose.from)
        co_return co_await sendICloud(std::move(compose));
    const QPointer<Session> self(this);
    setSending(true);
    Compose outgoing = compose;
    std::optional<SentMail> sent;
    try {
        if (outgoing.original() && ICloudMail::parse(outgoing.original()->id) && !outgoing.forwardAttachmentInfos().isEmpty()) {
            for (const MailAttachment &each : outgoing.forwardAttachmentInfos()) {
                const QUrl copy = co_await downloadToTemp(each);
                if (!self)
                    co_return std::nullopt;
                outgoing.files.append(copy);
            }
            outgoing.forwardAttachments.clear();
        }
        if (!m_isOffline && attachmentsPrepared) {
            const Task preparing = *attachmentsPrepared;
            co_await preparing.wait();
            if (!self)
                co_return std::nullopt;
        }
        sent = co_await mail->send(outgoing, at);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!self)
            co_return std::nullopt;
        qCWarning(logSession, "send failed: %s", qUtf8Printable(errorText(error)));
        setSending(false);
        co_return message(error);
    }
    if (!self)
        co_return std::nullopt;
    qCInfo(logSession, "sent (%s, %lld attachments, scheduled: %d)", qUtf8Printable(Compose::rawValue(outgoing.kind())),
        qlonglong(outgoing.files.size() + outgoing.forwardAttachments.size()), int(at.has_value()));
    closeCompose(outgoing.id());
    recordRecipients(outgoing);
    if (!at) {
        if (sent && sent->sendJob) {
            setUndoable(Undoable{*sent, outgoing});
            const Notice notice{QUuid::createUuid(), QStringLiteral("Verstuurd"), true};
            setNotice(notice);
            startTask(&Session::endUndoWindow, notice.id, sent->draftId);
        } else {
            showNotice(QStringLiteral("Verstuurd"));
        }
    } else {
        showNotice(QStringLiteral("Gepland voor ") + QuoteDateStyle(QLocale(), QTimeZone::systemTimeZone(), scheduledSkeleton).format(*at));
    }
    setSending(false);
    co_return std::nullopt;
}

QCoro::Task<> Session::endUndoWindow(QUuid notice, Id draftId)
{
    const QPointer<Session> self(this);
    try {
        co_await Async::sleepFor(undoWindow, m_lifetime, clock());
    } catch (const CancelledError &) {
    }
    if (!self)
        co_return;
    if (m_notice && m_notice->id == notice)
        setNotice(std::nullopt);
    if (m_undoable && m_undoable->sent.draftId == draftId)
        setUndoable(std::nullopt);
}

QCoro::Task<> Session::undoSend()
{
    if (m_pendingICloudSend) {
        const PendingICloudSend pending = *m_pendingICloudSend;
        pending.task.cancel();
        setPendingICloudSend(std::nullopt);
        setNotice(std::nullopt);
        qCInfo(logSession, "icloud send undone");
        reopen(pending.compose);
        co_return;
    }
    if (!m_undoable)
        co_return;
    const Undoable taken = *m_undoable;
    setUndoable(std::nullopt);
    setNotice(std::nullopt);
    const QPointer<Session> self(this);
    try {
        co_await mail->undo(taken.sent);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self)
            report(error, QStringLiteral("undo send"));
        co_return;
    }
    if (!self)
        co_return;
    qCInfo(logSession, "send undone");
    reopen(taken.compose);
}

void Session::closeCompose(QUuid sent)
{
    // A window the user opened while the send ran stays open.
    if (m_compose && m_compose->id() == sent)
        setCompose(std::nullopt);
}

void Session::reopen(const Compose &message)
{
    if (!m_compose) {
        setCompose(message);
        return;
    }
    // A window opened meanwhile keeps its text; the message taken back follows when it closes.
    m_reopenAfterCompose = message;
    if (m_reopenConnected)
        return;
    m_reopenConnected = true;
    connect(this, &Session::composeChanged, this, [this] {
        if (m_compose || !m_reopenAfterCompose)
            return;
        const Compose next = *m_reopenAfterCompose;
        m_reopenAfterCompose.reset();
        setCompose(next);
    });
}
