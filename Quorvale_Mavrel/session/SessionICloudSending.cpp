// Sending through an iCloud account: checked at once, submitted after a 10-second undo delay.
#include "Session.h"

#include "protocols/OutgoingMail.h"
#include "async/Sleep.h"
#include "support/Logging.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr qint64 attachmentLimit = 20971520;

// The field's addresses; none when it does not parse.
std::optional<QList<Address>> recipients(const QString &field)
{
    return field.trimmed().isEmpty() ? std::optional<QList<Address>>(QList<Address>()) : Compose::parseAddresses(field);
}

QCoro::Task<> nothingToDo()
{
    co_return;
}

} // namespace

QCoro::Task<std::optional<QString>> Session::sendICloud(Compose compose)
{
    const std::shared_ptr<ICloudMail> account = icloudAccount(compose.from);
    if (!account)
        co_return QStringLiteral("iCloud-account niet gevonden");
    const auto to = recipients(compose.to);
    const auto cc = recipients(compose.cc);
    const auto bcc = recipients(compose.bcc);
    if (!to || !cc || !bcc || (to->isEmpty() && cc->isEmpty() && bcc->isEmpty()))
        co_return QStringLiteral("Een van de adressen klopt niet");
    qint64 total = 0;
    for (const QUrl &file : compose.files)
        total += QFileInfo(file.toLocalFile()).size();
    if (total > attachmentLimit)
        co_return QStringLiteral("Bijlagen samen groter dan 20 MB");
    setSending(true);
    closeCompose(compose.id());
    const QPointer<Session> self(this);
    const Task task = Task::start([self, account, compose](CancelToken token) -> QCoro::Task<> {
        return self ? self->submitICloudLater(account, compose, token) : nothingToDo();
    }, this);
    setPendingICloudSend(PendingICloudSend{task, compose});
    setNotice(Notice{QUuid::createUuid(), QStringLiteral("Verstuurd vanaf ") + account->user(), true});
    setSending(false);
    co_return std::nullopt;
}

QCoro::Task<> Session::submitICloudLater(std::shared_ptr<ICloudMail> account, Compose compose, CancelToken token)
{
    const QPointer<Session> self(this);
    try {
        co_await Async::sleepFor(10s, token, clock());
    } catch (const CancelledError &) {
        co_return; // undone: nothing is sent
    }
    if (!self || token.isCancelled())
        co_return;
    if (m_pendingICloudSend && m_pendingICloudSend->compose.id() == compose.id()) {
        setPendingICloudSend(std::nullopt);
        if (m_notice && m_notice->canUndo)
            setNotice(std::nullopt);
    }
    try {
        QList<OutgoingMail::Attachment> attachments;
        for (const QUrl &file : compose.files) {
            QFile source(file.toLocalFile());
            if (!source.open(QIODevice::ReadOnly))
                throw DescribedError(QStringLiteral("Bijlage niet te lezen: ") + file.fileName());
            attachments.append({file.fileName(), Compose::mimeTypeOf(file), source.readAll()});
        }
        OutgoingMail outgoing(Address{QString(), account->user()}, recipients(compose.to).value_or(QList<Address>()),
            recipients(compose.cc).value_or(QList<Address>()), recipients(compose.bcc).value_or(QList<Address>()), compose.subject,
            compose.bodyText(std::nullopt), compose.bodyHTML(QuoteDateStyle()), attachments, std::nullopt);
        const std::optional<Id> original = compose.original() ? std::optional<Id>(compose.original()->id) : std::nullopt;
        co_await account->send(std::move(outgoing), original, compose.kind() == Compose::Kind::forward);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self)
            report(error, QStringLiteral("send"));
        co_return;
    }
    if (!self)
        co_return;
    qCInfo(logSession, "sent (%s, %lld attachments, scheduled: %d)", qUtf8Printable(Compose::rawValue(compose.kind())),
        qlonglong(compose.files.size()), 0);
    recordRecipients(compose);
}

std::optional<Session::Task> Session::submitPendingICloudSend()
{
    if (!m_pendingICloudSend)
        return std::nullopt;
    return m_pendingICloudSend->task;
}
