// Lists, whole messages, outlines with their inline images, mail links and attachments.
#include "icloud/ICloudMail.h"

#include <algorithm>

namespace {

constexpr qsizetype cacheSize = 20;
constexpr qint64 previewBytes = 1024;

IMAPClient::Failure notICloudMail()
{
    return IMAPClient::Failure(QStringLiteral("geen iCloud-mail"));
}

template<typename Entry>
void store(QHash<Id, Entry> &entries, QList<Id> &order, const Id &id, const Entry &entry)
{
    entries.insert(id, entry);
    order.append(id);
    if (order.size() > cacheSize)
        entries.remove(order.takeFirst());
}

} // namespace

MailSummary ICloudMail::summary(const IMAPMessage &message, const QString &user, const QString &folder, std::optional<QString> preview)
{
    MailSummary mail;
    mail.id = mailId(user, folder, message.uid);
    mail.subject = message.subject;
    mail.senderName = message.from.name;
    mail.senderAddress = message.from.address;
    mail.received = message.received;
    mail.unread = !message.seen;
    mail.isNewsletter = message.isNewsletter;
    mail.replied = message.answered;
    mail.forwarded = message.forwarded;
    mail.hasAttachments = message.hasAttachments;
    mail.preview = std::move(preview);
    return mail;
}

std::optional<QString> ICloudMail::searchable(const std::optional<QString> &messageId)
{
    if (!messageId || messageId->trimmed().isEmpty())
        return std::nullopt;
    return messageId;
}

quint32 ICloudMail::highest(const QList<quint32> &uids)
{
    return *std::max_element(uids.begin(), uids.end());
}

QCoro::Task<qint64> ICloudMail::select(IMAPClient &client, QString folder)
{
    // Forgotten first: a failed SELECT leaves no mailbox selected on the server.
    m_selected.reset();
    const qint64 count = co_await client.select(folder);
    m_selected = folder;
    co_return count;
}

QCoro::Task<> ICloudMail::selectIfNeeded(IMAPClient &client, QString folder)
{
    if (m_selected != folder)
        co_await select(client, folder);
}

void ICloudMail::remember(const Id &id, const MIMEMessage &message)
{
    store(m_cache, m_cacheOrder, id, message);
}

void ICloudMail::remember(const Id &id, const Outline &outline)
{
    store(m_outlines, m_outlineOrder, id, outline);
}

QCoro::Task<QList<MailSummary>> ICloudMail::mails(Folder folder, qint64 limit)
{
    QList<MailSummary> result;
    co_await run([&](IMAPClient &client) -> QCoro::Task<> {
        const qint64 count = co_await select(client, folder.name);
        const auto messages = co_await client.newest(limit, count);
        QList<quint32> uids;
        for (const IMAPMessage &message : messages)
            uids.append(message.uid);
        QHash<quint32, QString> previews;
        try {
            previews = co_await client.previews(uids, previewBytes);
        } catch (...) {
            // A list without previews is still a list.
        }
        result.clear();
        for (const IMAPMessage &message : messages) {
            const auto preview = previews.find(message.uid);
            result.append(summary(message, m_user, folder.name,
                                  preview == previews.end() ? std::nullopt : std::optional<QString>(*preview)));
        }
    });
    co_return result;
}

QCoro::Task<MIMEMessage> ICloudMail::message(Id id)
{
    const auto keep = weak_from_this().lock();
    if (const auto cached = m_cache.find(id); cached != m_cache.end())
        co_return MIMEMessage(*cached);
    const auto ref = parse(id);
    if (!ref)
        throw notICloudMail();
    QByteArray raw;
    co_await run([&](IMAPClient &client) -> QCoro::Task<> {
        co_await selectIfNeeded(client, ref->folder);
        raw = co_await client.message(ref->uid);
    });
    const MIMEMessage parsed(raw);
    remember(id, parsed);
    co_return parsed;
}

QCoro::Task<MIMEMessage> ICloudMail::outline(Id id)
{
    const auto keep = weak_from_this().lock();
    if (const auto cached = m_cache.find(id); cached != m_cache.end())
        co_return MIMEMessage(*cached);
    if (const auto known = m_outlines.find(id); known != m_outlines.end())
        co_return MIMEMessage(known->message);
    const auto ref = parse(id);
    if (!ref)
        throw notICloudMail();
    Outline result;
    co_await run([&](IMAPClient &client) -> QCoro::Task<> {
        co_await selectIfNeeded(client, ref->folder);
        const IMAPClient::Outline fetched = co_await client.outline(ref->uid);
        QList<MIMEMessage::Part> parts;
        QStringList paths;
        for (const IMAP::Leaf &leaf : fetched.leaves) {
            parts.append(MIMEMessage::Part{leaf.headers, QByteArray(), leaf.size});
            paths.append(leaf.path);
        }
        if (const auto display = MIME::displayPartIndex(parts)) {
            const QString path = paths[*display];
            const QStringList wanted{path};
            const auto bodies = co_await client.parts(ref->uid, wanted);
            parts[*display].body = bodies.value(path);
            parts[*display].size.reset();
        }
        result = Outline{MIMEMessage(MIME::splitHeaders(fetched.header).first, parts), paths};
    });
    remember(id, result);
    co_return MIMEMessage(result.message);
}

QCoro::Task<MIMEMessage> ICloudMail::withImages(Id id)
{
    const auto keep = weak_from_this().lock();
    MIMEMessage message = co_await outline(id);
    const auto known = m_outlines.constFind(id);
    const auto ref = parse(id);
    if (known == m_outlines.cend() || !ref)
        co_return message;
    const QStringList paths = known->paths;
    QStringList wanted;
    for (const MIMEMessage::Part &image : message.inline_())
        wanted.append(*image.contentID());
    QList<qsizetype> missing;
    for (qsizetype i = 0; i < message.parts.size() && i < paths.size(); ++i) {
        const auto &part = message.parts[i];
        if (part.body.isEmpty() && part.contentID() && wanted.contains(*part.contentID()))
            missing.append(i);
    }
    if (missing.isEmpty())
        co_return message;
    QMap<QString, QByteArray> bodies;
    co_await run([&](IMAPClient &client) -> QCoro::Task<> {
        co_await selectIfNeeded(client, ref->folder);
        QStringList sections;
        for (const qsizetype i : missing)
            sections.append(paths[i]);
        bodies = co_await client.parts(ref->uid, sections);
    });
    for (const qsizetype i : missing) {
        message.parts[i].body = bodies.value(paths[i]);
        message.parts[i].size.reset();
    }
    if (const auto entry = m_outlines.find(id); entry != m_outlines.end())
        entry->message = message;
    co_return message;
}

QCoro::Task<std::optional<QString>> ICloudMail::messageId(Id id)
{
    const MIMEMessage message = co_await outline(id);
    co_return message.header(QStringLiteral("Message-ID"));
}

QCoro::Task<std::optional<ICloudMail::Found>> ICloudMail::find(MailLink::ICloudTarget target, QList<Folder> folders)
{
    QList<Folder> named;
    QList<Folder> others;
    QList<Folder> trash;
    for (const Folder &folder : folders) {
        if (folder.name == target.folder)
            named.append(folder);
        else
            (folder.kind == Folder::Kind::trash ? trash : others).append(folder);
    }
    const auto messageId = searchable(target.messageId);
    const QList<Folder> candidates = named + others + trash;
    std::optional<Found> result;
    co_await run([&](IMAPClient &client) -> QCoro::Task<> {
        result.reset();
        if (!messageId) {
            if (named.isEmpty())
                co_return;
            co_await select(client, named.first().name);
            if (const auto envelope = co_await client.envelope(target.uid))
                result = Found{named.first(), summary(*envelope, m_user, named.first().name)};
            co_return;
        }
        for (const Folder &candidate : candidates) {
            co_await select(client, candidate.name);
            const auto uids = co_await client.search(*messageId);
            if (uids.isEmpty())
                continue;
            if (const auto envelope = co_await client.envelope(highest(uids))) {
                result = Found{candidate, summary(*envelope, m_user, candidate.name)};
                co_return;
            }
        }
    });
    co_return result;
}

QCoro::Task<QByteArray> ICloudMail::attachment(MailAttachment attachment)
{
    const auto ref = attachmentRef(attachment.id);
    if (!ref)
        throw IMAPClient::Failure(QStringLiteral("geen iCloud-bijlage"));
    const MIMEMessage whole = co_await message(ref->mailId);
    if (ref->index < 0 || ref->index >= whole.parts.size())
        throw IMAPClient::Failure(QStringLiteral("bijlage niet gevonden"));
    const MIMEMessage::Part &part = whole.parts[ref->index];
    QByteArray decoded = part.decoded();
    // A body that decodes to nothing is broken, not an empty file.
    if (decoded.isEmpty() && !part.body.trimmed().isEmpty())
        throw IMAPClient::Failure(QStringLiteral("bijlage kon niet gelezen worden"));
    co_return decoded;
}
