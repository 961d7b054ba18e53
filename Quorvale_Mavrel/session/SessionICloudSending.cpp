// Sending through an iCloud account: everything checked and built at once, the compose window
// closed, and the message submitted only after a 10-second wait that undo can still end.
#include "Session.h"

#include "ErrorText.h"
#include "async/Sleep.h"
#include "model/Preview.h"
#include "protocols/OutgoingMail.h"
#include "support/Logging.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr qint64 attachmentLimit = 20971520;
constexpr auto sendDelay = 10s;

} // namespace

QCoro::Task<std::optional<QString>> Session::sendICloud(Compose compose)
{
    const std::shared_ptr<ICloudMail> account = icloudAccount(compose.from);
    if (!account)
        co_return QStringLiteral("iCloud-account niet gevonden");
    const auto to = Compose::parseAddresses(compose.to);
    const auto cc = Compose::parseAddresses(compose.cc);
    const auto bcc = Compose::parseAddresses(compose.bcc);
    if (!to || !cc || !bcc || (to->isEmpty() && cc->isEmpty() && bcc->isEmpty()))
        co_return QStringLiteral("Een van de adressen klopt niet");

    const QPointer<Session> self(this);
    setSending(true);
    QList<OutgoingMail::Attachment> attachments;
    for (const QUrl &url : std::as_const(compose.files)) {
        QFile file(url.toLocalFile());
        if (!file.open(QIODevice::ReadOnly)) {
            setSending(false);
            co_return file.errorString();
        }
        attachments.append({QFileInfo(file).fileName(), Compose::mimeTypeOf(url), file.readAll()});
    }
    try {
        for (const MailAttachment &forwarded : compose.forwardAttachmentInfos()) {
            QByteArray data = co_await attachmentData(forwarded);
            if (!self)
                co_return std::nullopt;
            attachments.append({forwarded.name, forwarded.mimeType, std::move(data)});
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!self)
            co_return std::nullopt;
        setSending(false);
        co_return errorText(error);
    }
    qint64 total = 0;
    for (const OutgoingMail::Attachment &each : std::as_const(attachments))
        total += each.data.size();
    if (total > attachmentLimit) {
        setSending(false);
        co_return QStringLiteral("Bijlagen samen groter dan 20 MB");
    }

    const std::optional<QString> inReplyTo = co_await originalMessageId(compose);
    if (!self)
        co_return std::nullopt;
    const std::optional<QString> originalHTML = compose.originalHTML();
    const std::optional<QString> originalText = originalHTML ? std::optional<QString>(Preview::strippingTags(*originalHTML)) : std::nullopt;
    OutgoingMail outgoing(Address{mail->ownName(), account->user()}, *to, *cc, *bcc, compose.subject, compose.bodyText(originalText),
        compose.bodyHTML(quoteDateFormat()), attachments, inReplyTo);

    closeCompose(compose.id());
    // Only the sending account's own mail is flagged, through its own connection.
    std::optional<Id> original;
    if (compose.original()) {
        const auto ref = ICloudMail::parse(compose.original()->id);
        if (ref && ref->user.compare(account->user(), Qt::CaseInsensitive) == 0)
            original = compose.original()->id;
    }
    // A quit before the task has started sends it at once all the same.
    const CancelToken now = m_icloudSendNow;
    const Task task = Task::start([self, account, outgoing, original, compose, now](CancelToken token) -> QCoro::Task<> {
        if (self)
            co_await self->submitICloudLater(account, outgoing, original, compose, token, now);
    }, this, logICloud);
    m_icloudSends.removeIf([](const Task &send) { return send.isFinished(); });
    m_icloudSends.append(task);
    setPendingICloudSend(PendingICloudSend{task, compose});

    setNotice(Notice{QUuid::createUuid(), QStringLiteral("Verstuurd vanaf ") + account->user(), true});
    startTask(&Session::endICloudSendNotice, m_notice->id);
    setSending(false);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> Session::originalMessageId(Compose compose)
{
    if (!compose.original())
        co_return std::nullopt;
    const Id id = compose.original()->id;
    try {
        if (const auto ref = ICloudMail::parse(id)) {
            const std::shared_ptr<ICloudMail> owner = icloudAccount(ref->user);
            if (!owner)
                co_return std::nullopt;
            const std::optional<QString> found = co_await owner->messageId(id);
            co_return found;
        }
        const TutaMail::Info info = co_await mail->info(id);
        co_return info.messageId;
    } catch (...) {
        // Sent without In-Reply-To, then.
        qCInfo(logICloud, "icloud reply without message id: %s", qUtf8Printable(errorText(std::current_exception())));
    }
    co_return std::nullopt;
}

QCoro::Task<> Session::submitICloudLater(std::shared_ptr<ICloudMail> account, OutgoingMail outgoing, std::optional<Id> original,
    Compose compose, CancelToken token, CancelToken now)
{
    const QPointer<Session> self(this);
    // The wait ends early for undo (nothing is sent) and at quit (sent at once).
    const CancelToken wake;
    const quint64 onUndo = token.onCancel([wake] { wake.cancel(); });
    const quint64 onQuit = now.onCancel([wake] { wake.cancel(); });
    try {
        co_await Async::sleepFor(sendDelay, wake, clock());
    } catch (const CancelledError &) {
    }
    token.removeCallback(onUndo);
    now.removeCallback(onQuit);
    if (!self || token.isCancelled())
        co_return;
    // A newer send still waiting keeps its undo.
    if (m_pendingICloudSend && m_pendingICloudSend->compose.id() == compose.id())
        setPendingICloudSend(std::nullopt);

    const QString kind = Compose::rawValue(compose.kind());
    const qsizetype attachmentCount = outgoing.attachments.size();
    std::exception_ptr failure;
    try {
        co_await account->send(std::move(outgoing), original, compose.kind() == Compose::Kind::forward);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        const QString text = errorText(failure);
        qCCritical(logICloud, "icloud send failed: %s", qUtf8Printable(text));
        // A compose window opened meanwhile keeps its text; the failed message follows it.
        reopen(compose);
        showNotice(QStringLiteral("Versturen mislukt: ") + text);
        co_return;
    }
    qCInfo(logICloud, "icloud sent (%s, %lld attachments)", qUtf8Printable(kind), qlonglong(attachmentCount));
    recordRecipients(compose);
    if (m_selectedFolder && (m_selectedFolder->isUnified() || m_selectedFolder->icloudUser() == account->user()))
        co_await loadList();
}

QCoro::Task<> Session::endICloudSendNotice(QUuid notice)
{
    const QPointer<Session> self(this);
    try {
        co_await Async::sleepFor(sendDelay, m_lifetime, clock());
    } catch (const CancelledError &) {
        co_return;
    }
    if (self && m_notice && m_notice->id == notice)
        setNotice(std::nullopt);
}

std::optional<Session::Task> Session::submitPendingICloudSend()
{
    m_icloudSends.removeIf([](const Task &send) { return send.isFinished(); });
    QList<Task> sends = m_icloudSends;
    if (m_pendingICloudSend && !sends.contains(m_pendingICloudSend->task))
        sends.append(m_pendingICloudSend->task);
    if (sends.isEmpty())
        return std::nullopt;
    m_icloudSendNow.cancel();
    m_icloudSendNow = CancelToken();
    return Task::start([sends](CancelToken) -> QCoro::Task<> {
        for (const Task &send : sends)
            co_await send.wait();
    }, this, logICloud);
}
