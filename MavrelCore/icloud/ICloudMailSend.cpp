// Sending: the submission over SMTP, then the copy in Sent and the flag on the original. Values
// are named before they are awaited: g++ 12 destroys some temporaries of a co_await expression
// twice.
#include "icloud/ICloudMail.h"

#include "async/Sleep.h"
#include "protocols/OutgoingMail.h"
#include "protocols/SMTPClient.h"

namespace {

std::optional<IMAPFolder> sentFolder(const QList<IMAPFolder> &listed)
{
    for (const IMAPFolder &folder : listed) {
        if (folder.specialUse == QLatin1String("\\sent"))
            return folder;
    }
    for (const IMAPFolder &folder : listed) {
        if (folder.name == QLatin1String("Sent Messages"))
            return folder;
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<> ICloudMail::send(OutgoingMail mail, std::optional<Id> original, bool forward)
{
    const auto keep = weak_from_this().lock();
    SMTPClient::Settings settings;
    settings.host = m_server.smtpHost;
    settings.port = m_server.smtpPort;
    settings.startTLS = true;
    settings.caCertificates = m_server.caCertificates;
    SMTPClient smtp(settings);
    co_await smtp.send(mail, m_user, m_password);

    // The server often files the sent message itself; give it a moment before looking.
    try {
        const CancelToken uncancelled;
        co_await Async::sleepFor(m_timings.sentCopyWait, uncancelled, *m_timings.clock);
    } catch (const CancelledError &) {
    }

    const auto messageId = searchable(mail.messageId());
    try {
        co_await run([&](IMAPClient &client) -> QCoro::Task<> {
            const auto sent = sentFolder(co_await client.folders());
            if (!sent)
                co_return;
            co_await select(client, sent->name);
            if (messageId && !(co_await client.search(*messageId)).isEmpty())
                co_return;
            const QByteArray message = mail.rfc822();
            co_await client.append(sent->name, message, QStringLiteral("(\\Seen)"));
        });
    } catch (...) {
        // The mail is sent; a missing copy is not worth a failure.
    }

    const auto ref = original ? parse(*original) : std::nullopt;
    if (!ref)
        co_return;
    try {
        co_await run([&](IMAPClient &client) -> QCoro::Task<> {
            co_await selectIfNeeded(client, ref->folder);
            const QList<quint32> uids{ref->uid};
            const QString flag = forward ? QStringLiteral("$Forwarded") : QStringLiteral("\\Answered");
            co_await client.addFlag(flag, uids);
        });
    } catch (...) {
        // Nor is a missing flag.
    }
}
