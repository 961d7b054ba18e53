// Writes the seed inputs that our own writers produce: the stored JSON of the mail cache and
// the body store, and messages as the outgoing writer puts them on the wire. The output is
// committed under fuzz/corpus; run again after a change to a stored form:
//   build-fuzz/write_seeds fuzz/corpus
#include "icloud/ICloudMail.h"
#include "model/BodyStore.h"
#include "model/Folder.h"
#include "model/MailCache.h"
#include "model/MailDetails.h"
#include "model/MailSummary.h"
#include "protocols/OutgoingMail.h"
#include "support/Crypto.h"
#include "support/Json.h"

#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

const QByteArray key(32, '\x01');

MailSummary summary(const Id &id, const QString &subject, bool unread)
{
    MailSummary mail;
    mail.id = id;
    mail.subject = subject;
    mail.senderName = QStringLiteral("Anna de Vries");
    mail.senderAddress = QStringLiteral("anna@example.org");
    mail.received = Date::fromSecondsSince1970(1748937600.25);
    mail.unread = unread;
    mail.isNewsletter = !unread;
    mail.hasAttachments = true;
    mail.preview = QStringLiteral("Hoi, hierbij de offerte…");
    return mail;
}

MailDetails details()
{
    MailDetails result;
    result.html = QStringLiteral("<p>Hoi <b>Piet</b>, zie bijlage.</p>");
    result.hasExternalContent = true;
    result.sent = Date::fromSecondsSince1970(1748937000);
    result.to = {{QStringLiteral("Piet"), QStringLiteral("piet@example.nl")}};
    result.cc = {{QString(), QStringLiteral("kees@example.nl")}};
    result.replyTo = {{QStringLiteral("Verkoop"), QStringLiteral("verkoop@example.org")}};
    result.attachments = {{{QStringLiteral("files"), QStringLiteral("a1")}, QStringLiteral("offerte.pdf"), 48213, QStringLiteral("application/pdf")}};
    result.allAttachmentIds = {{QStringLiteral("files"), QStringLiteral("a1")}, {QStringLiteral("files"), QStringLiteral("a2")}};
    result.remoteImages = 3;
    result.trackers = 1;
    result.cleanedLinks = 2;
    result.unsubscribe = Unsubscribe{Unsubscribe::Kind::post, QUrl(QStringLiteral("https://example.org/u?id=1"))};
    result.htmlWithoutTrackers = QStringLiteral("<p>Hoi</p>");
    result.looksLikeNewsletter = true;
    result.bodyUnsubscribe = QUrl(QStringLiteral("https://example.org/afmelden"));
    result.preview = QStringLiteral("Hoi Piet");
    result.imagesPending = false;
    return result;
}

MailCache cache()
{
    const Folder inbox{{QStringLiteral("sets"), QStringLiteral("f1")}, QString(), Folder::Kind::inbox, QStringLiteral("e1"), std::nullopt};
    const Folder work{{QStringLiteral("sets"), QStringLiteral("f2")}, QStringLiteral("Werk"), Folder::Kind::custom, QStringLiteral("e2"),
                      Id{QStringLiteral("sets"), QStringLiteral("f1")}};
    const QString user = QStringLiteral("jan@icloud.com");
    const Folder icloudInbox{ICloudMail::folderId(user, QStringLiteral("INBOX")), QStringLiteral("INBOX"), Folder::Kind::inbox,
                             QStringLiteral("icloud:jan@icloud.com/INBOX"), std::nullopt};
    MailCache result;
    result.folders = {inbox, work};
    result.icloudFolders.insert(user, {icloudInbox});
    result.store({summary({QStringLiteral("mails"), QStringLiteral("m1")}, QStringLiteral("Offerte"), true),
                  summary({QStringLiteral("mails"), QStringLiteral("m2")}, QStringLiteral("[Nieuws] Juni"), false)},
                 inbox);
    result.store({summary(ICloudMail::mailId(user, QStringLiteral("INBOX"), 42), QStringLiteral("Afspraak"), false)}, icloudInbox);
    result.unread.insert(QStringLiteral("f1"), 1);
    result.icloudUnread.insert(icloudInbox.entries, 0);
    result.selectedFolder = inbox;
    result.selectedMail = Id{QStringLiteral("mails"), QStringLiteral("m1")};
    return result;
}

OutgoingMail outgoing(QList<OutgoingMail::Attachment> attachments, std::optional<QString> inReplyTo)
{
    OutgoingMail mail({QStringLiteral("Jan Jansen"), QStringLiteral("jan@icloud.com")},
                      {{QStringLiteral("Piet, de Bouwer"), QStringLiteral("piet@example.nl")}}, {{QString(), QStringLiteral("kees@example.nl")}},
                      {}, QStringLiteral("Re: Offerte voor café ☕"), QStringLiteral("Hoi Piet,\n.\nZie bijlage.\n-- \nJan"),
                      QStringLiteral("<p>Hoi Piet,</p><p>Zie bijlage.</p>"), std::move(attachments), std::move(inReplyTo));
    mail.date = Date::fromSecondsSince1970(1748937600);
    return mail;
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    const QString corpus = QString::fromLocal8Bit(argv[1]);
    const QString json = corpus + QStringLiteral("/fuzz_model_json/");
    const QString mime = corpus + QStringLiteral("/fuzz_mime/");
    const MailCache written = cache();
    const QList<MailSummary> mails = written.mails.value(QStringLiteral("e1"));
    const OutgoingMail::Attachment pdf{QStringLiteral("Jaaroverzicht 2025.pdf"), QStringLiteral("application/pdf"), "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"};
    const OutgoingMail::Attachment text{QStringLiteral("notities.txt"), QStringLiteral("text/plain"), "regel 1\nregel 2\n"};
    const bool ok = write(json + QStringLiteral("cache"), Crypto::open(written.sealed(key), key))
        && write(json + QStringLiteral("summaries"), Json::compact(Json::writeList(mails)))
        && write(json + QStringLiteral("summary"), mails.value(0).toJsonText())
        && write(json + QStringLiteral("details"), Json::compact(details().toJson()))
        && write(json + QStringLiteral("body-entry"), Json::compact(BodyStore::Entry{BodyStore::fingerprint(mails.value(0)), details()}.toJson()))
        && write(json + QStringLiteral("folder"), Json::compact(written.folders.value(1).toJson()))
        && write(mime + QStringLiteral("outgoing-plain"), outgoing({}, std::nullopt).rfc822())
        && write(mime + QStringLiteral("outgoing-reply-with-attachments"), outgoing({pdf, text}, QStringLiteral("<a1@example.nl>")).rfc822());
    return ok ? 0 : 1;
}
