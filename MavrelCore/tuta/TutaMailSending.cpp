#include "tuta/TutaMail.h"

#include "icloud/ICloudMail.h"
#include "model/Compose.h"
#include "support/Files.h"
#include "tuta/BridgeValue.h"
#include "tuta/TutaMailArguments.h"

#include <QFile>
#include <QFileInfo>

// Sending from the Tuta account: the web client builds and sends the mail from one dictionary.

namespace {

QJsonArray recipients(const QList<Address> &addresses)
{
    QJsonArray list;
    for (const Address &address : addresses)
        list.append(QJsonObject{{QStringLiteral("name"), address.name}, {QStringLiteral("address"), address.address}});
    return list;
}

QString fileName(const QUrl &url)
{
    return url.fileName();
}

Files::Error unreadable(const QUrl &url)
{
    return Files::Error(QStringLiteral("Bestand “") + fileName(url) + QStringLiteral("” kon niet gelezen worden"));
}

TutaMail::LoginError tooLarge()
{
    return TutaMail::LoginError(QStringLiteral("Bijlagen samen groter dan 25 MB"));
}

// The attached files as file dictionaries. The sizes the file system reports are added up first,
// so that files too large together are refused before any is loaded into memory; the bytes read
// are counted again, and never more than the limit allows are read, in case a file grew.
QJsonArray readFiles(const QList<QUrl> &urls)
{
    qint64 reported = 0;
    for (const QUrl &url : urls) {
        const QFileInfo info(url.toLocalFile());
        if (!url.isLocalFile() || !info.isFile())
            throw unreadable(url);
        reported += info.size();
        if (reported > TutaMail::maxAttachmentBytes)
            throw tooLarge();
    }

    QJsonArray files;
    qint64 total = 0;
    for (const QUrl &url : urls) {
        QFile file(url.toLocalFile());
        if (!file.open(QIODevice::ReadOnly))
            throw unreadable(url);
        const qint64 room = TutaMail::maxAttachmentBytes - total;
        const QByteArray data = file.read(room + 1);
        if (file.error() != QFileDevice::NoError)
            throw unreadable(url);
        total += data.size();
        if (total > TutaMail::maxAttachmentBytes)
            throw tooLarge();
        files.append(QJsonObject{{QStringLiteral("name"), fileName(url)}, {QStringLiteral("mimeType"), Compose::mimeTypeOf(url)},
            {QStringLiteral("data"), BridgeValue::bytesValue(data)}});
    }
    return files;
}

} // namespace

const QuoteDateStyle &TutaMail::quoteDateStyle()
{
    static const QuoteDateStyle style;
    return style;
}

QCoro::Task<std::optional<SentMail>> TutaMail::send(Compose compose, std::optional<Date> at)
{
    if (!m_ownAddress)
        throw LoginError(QStringLiteral("Eigen adres onbekend"));
    const auto to = Compose::parseAddresses(compose.to);
    const auto cc = Compose::parseAddresses(compose.cc);
    const auto bcc = Compose::parseAddresses(compose.bcc);
    if (!to || !cc || !bcc)
        throw LoginError(QStringLiteral("Een van de adressen klopt niet"));
    const QJsonArray files = readFiles(compose.files);

    // An answered iCloud mail is unknown to Tuta: the mail goes out as a new one.
    const auto &original = compose.original();
    const bool answersICloud = original && ICloudMail::parse(original->id);
    QJsonObject message{
        {QStringLiteral("kind"), answersICloud ? QStringLiteral("new") : Compose::sendKind(compose.kind())},
        {QStringLiteral("sender"), *m_ownAddress},
        {QStringLiteral("senderName"), m_ownName},
        {QStringLiteral("to"), recipients(*to)},
        {QStringLiteral("cc"), recipients(*cc)},
        {QStringLiteral("bcc"), recipients(*bcc)},
        {QStringLiteral("subject"), compose.subject},
        {QStringLiteral("bodyHtml"), compose.bodyHTML(quoteDateStyle())},
        {QStringLiteral("files"), files},
        {QStringLiteral("forwardAttachments"), answersICloud ? QJsonArray() : TutaMailArguments::ids(compose.forwardAttachments)},
    };
    if (original && !answersICloud)
        message.insert(QStringLiteral("original"), TutaMailArguments::id(original->id));
    if (at)
        message.insert(QStringLiteral("sendAt"), at->millisecondsSince1970());

    const QJsonArray arguments = TutaMailArguments::list(message);
    const QJsonObject answer = (co_await callShim(QStringLiteral("sendMail"), arguments)).toObject();
    const auto draftId = BridgeValue::idPair(answer.value(QStringLiteral("draftId")));
    if (!draftId)
        co_return std::nullopt;
    co_return SentMail{*draftId, BridgeValue::idPair(answer.value(QStringLiteral("sendJob")))};
}

QCoro::Task<> TutaMail::undo(SentMail sent)
{
    if (!sent.sendJob)
        throw LoginError(QStringLiteral("Deze mail kan niet meer teruggehaald worden"));
    const QJsonArray arguments = TutaMailArguments::list(TutaMailArguments::id(sent.draftId), TutaMailArguments::id(*sent.sendJob));
    co_await callShim(QStringLiteral("undoSend"), arguments);
}

QCoro::Task<> TutaMail::unsubscribe(MailSummary mail, QUrl url)
{
    const QJsonArray arguments = TutaMailArguments::list(TutaMailArguments::id(mail.id), url.toString(QUrl::FullyEncoded));
    co_await callShim(QStringLiteral("unsubscribe"), arguments);
}
