#include "protocols/OutgoingMail.h"
#include "protocols/OutgoingMailWriter.h"

#include <QUuid>

namespace {

QString messageIdDomain(const QString &address)
{
    const QStringList pieces = address.split(u'@', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? OutgoingMail::fallbackMessageIdDomain.toString() : pieces.last();
}

QByteArray newBoundary()
{
    return "mavrel-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper();
}

QByteArray multipartHeader(const QByteArray &subtype, const QByteArray &boundary)
{
    return "Content-Type: multipart/" + subtype + ";\r\n boundary=\"" + boundary + "\"";
}

QByteArray attachmentName(const QString &name)
{
    return OutgoingMailWriter::encodedHeaderWord(name).remove(u'"').toUtf8();
}

} // namespace

OutgoingMail::OutgoingMail(Address from, QList<Address> to, QList<Address> cc, QList<Address> bcc, QString subject,
                           QString text, QString html, QList<Attachment> attachments, std::optional<QString> inReplyTo)
    : from(std::move(from)), to(std::move(to)), cc(std::move(cc)), bcc(std::move(bcc)), subject(std::move(subject)),
      text(std::move(text)), html(std::move(html)), attachments(std::move(attachments)), inReplyTo(std::move(inReplyTo)),
      date(Date::now())
{
    m_messageId = u'<' + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower() + u'@' + messageIdDomain(this->from.address) + u'>';
}

QList<Address> OutgoingMail::recipients() const
{
    return to + cc + bcc;
}

QByteArray OutgoingMail::rfc822() const
{
    using namespace OutgoingMailWriter;
    const QByteArray alternative = newBoundary();
    const QByteArray mixed = attachments.isEmpty() ? QByteArray() : newBoundary();

    QByteArrayList lines;
    lines.append("From: " + formatAddress(from).toUtf8());
    lines.append(addressHeader("To", to));
    if (!cc.isEmpty())
        lines.append(addressHeader("Cc", cc));
    lines.append("Subject: " + encodedHeaderWord(subject).toUtf8());
    lines.append("Date: " + formatDate(date));
    lines.append("Message-ID: " + m_messageId.toUtf8());
    if (inReplyTo) {
        lines.append("In-Reply-To: " + inReplyTo->toUtf8());
        lines.append("References: " + inReplyTo->toUtf8());
    }
    lines.append("MIME-Version: 1.0");
    lines.append("X-Mailer: Quorvale Mavrel");
    lines.append(mixed.isEmpty() ? multipartHeader("alternative", alternative) : multipartHeader("mixed", mixed));
    lines.append(QByteArray());

    if (!mixed.isEmpty()) {
        lines.append("--" + mixed);
        lines.append(multipartHeader("alternative", alternative));
        lines.append(QByteArray());
    }
    const QString document = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>") + html
        + QStringLiteral("</body></html>");
    lines.append("--" + alternative);
    lines.append("Content-Type: text/plain; charset=utf-8");
    lines.append("Content-Transfer-Encoding: quoted-printable");
    lines.append(QByteArray());
    lines.append(quotedPrintable(text));
    lines.append("--" + alternative);
    lines.append("Content-Type: text/html; charset=utf-8");
    lines.append("Content-Transfer-Encoding: quoted-printable");
    lines.append(QByteArray());
    lines.append(quotedPrintable(document));
    lines.append("--" + alternative + "--");
    for (const Attachment &attachment : attachments) {
        const QByteArray shownName = attachmentName(attachment.name);
        lines.append("--" + mixed);
        lines.append("Content-Type: " + attachment.mimeType.toUtf8() + "; name=\"" + shownName + "\"");
        lines.append("Content-Disposition: attachment; filename=\"" + shownName + "\"");
        lines.append("Content-Transfer-Encoding: base64");
        lines.append(QByteArray());
        lines.append(base64Lines(attachment.data));
    }
    if (!mixed.isEmpty())
        lines.append("--" + mixed + "--");

    qsizetype size = 0;
    for (const QByteArray &line : lines)
        size += line.size() + 2;
    QByteArray message;
    message.reserve(size);
    for (const QByteArray &line : lines)
        message.append(line).append("\r\n");
    return message;
}
