/*
 * Builds a complete message to send from its fields. The constructor fixes the date and Message-ID
 * once, so that writing the message again repeats them. rfc822 writes the headers and both body
 * versions into one buffer, then works out the exact size of the attachments, reserves the whole
 * message and encodes them in place. Formatting and encoding come from OutgoingMailWriter, whose
 * results carry no final line break; it is added here.
 */
#include "protocols/OutgoingMail.h"
#include "protocols/OutgoingMailWriter.h"

#include <QUuid>

namespace {

QString messageIdDomain(const QString &address)
{
    // An empty address, or one of "@" signs alone, leaves no pieces, and last() must not be called
    // on an empty list.
    const QStringList pieces = address.split(u'@', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? OutgoingMail::fallbackMessageIdDomain.toString() : pieces.last();
}

QByteArray newBoundary()
{
    // The prefix of 7 characters and the UUID of 36 make 43, within the 70 that MIME allows for a
    // boundary.
    return "mavrel-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper();
}

QByteArray multipartHeader(const QByteArray &subtype, const QByteArray &boundary)
{
    return "Content-Type: multipart/" + subtype + ";\r\n boundary=\"" + boundary + "\"";
}

QByteArray attachmentName(const QString &name)
{
    // The name is placed between quotes in two headers, where a quote of its own would end it
    // early.
    return OutgoingMailWriter::encodedHeaderWord(name).remove(u'"').toUtf8();
}

} // namespace

OutgoingMail::OutgoingMail(Address from, QList<Address> to, QList<Address> cc, QList<Address> bcc, QString subject,
                           QString text, QString html, QList<Attachment> attachments, std::optional<QString> inReplyTo)
    : from(std::move(from)), to(std::move(to)), cc(std::move(cc)), bcc(std::move(bcc)), subject(std::move(subject)),
      text(std::move(text)), html(std::move(html)), attachments(std::move(attachments)), inReplyTo(std::move(inReplyTo)),
      date(Date::now())
{
    // Reads the member through this->, because the parameter of the same name has already been
    // moved from.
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
    // An empty mixed boundary marks a message without attachments; the tests below rely on it.
    const QByteArray mixed = attachments.isEmpty() ? QByteArray() : newBoundary();
    const auto line = [](QByteArray &text, const QByteArray &content) { text.append(content).append("\r\n"); };

    QByteArray head;
    line(head, "From: " + formatAddress(from).toUtf8());
    line(head, addressHeader("To", to));
    if (!cc.isEmpty())
        line(head, addressHeader("Cc", cc));
    line(head, "Subject: " + encodedHeaderWord(subject).toUtf8());
    line(head, "Date: " + formatDate(date));
    line(head, "Message-ID: " + m_messageId.toUtf8());
    if (inReplyTo) {
        line(head, "In-Reply-To: " + inReplyTo->toUtf8());
        line(head, "References: " + inReplyTo->toUtf8());
    }
    line(head, "MIME-Version: 1.0");
    line(head, "X-Mailer: Quorvale Mavrel");
    line(head, mixed.isEmpty() ? multipartHeader("alternative", alternative) : multipartHeader("mixed", mixed));
    // The empty line ends the message headers. Anything added after it would be read as body.
    line(head, QByteArray());

    // With attachments, the alternative becomes the first part inside the mixed container and
    // needs its own header and empty line.
    if (!mixed.isEmpty()) {
        line(head, "--" + mixed);
        line(head, multipartHeader("alternative", alternative));
        line(head, QByteArray());
    }
    const QString document = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>") + html
        + QStringLiteral("</body></html>");
    // Plain text comes first and HTML second, since the parts of a multipart/alternative are
    // ordered from the simplest to the preferred one.
    line(head, "--" + alternative);
    line(head, "Content-Type: text/plain; charset=utf-8");
    line(head, "Content-Transfer-Encoding: quoted-printable");
    line(head, QByteArray());
    line(head, quotedPrintable(text));
    line(head, "--" + alternative);
    line(head, "Content-Type: text/html; charset=utf-8");
    line(head, "Content-Transfer-Encoding: quoted-printable");
    line(head, QByteArray());
    line(head, quotedPrintable(document));
    line(head, "--" + alternative + "--");

    // The attachments are encoded straight into the message, which is allocated once.
    QByteArrayList attachmentHeads;
    qsizetype size = head.size();
    for (const Attachment &attachment : attachments) {
        const QByteArray shownName = attachmentName(attachment.name);
        QByteArray partHead;
        line(partHead, "--" + mixed);
        line(partHead, "Content-Type: " + attachment.mimeType.toUtf8() + "; name=\"" + shownName + "\"");
        line(partHead, "Content-Disposition: attachment; filename=\"" + shownName + "\"");
        line(partHead, "Content-Transfer-Encoding: base64");
        line(partHead, QByteArray());
        // The 2 is for the CR LF written after the encoded data. This sum must stay in step with
        // the loop that appends the attachments, or the reserved size no longer fits.
        size += partHead.size() + base64LinesSize(attachment.data.size()) + 2;
        attachmentHeads.append(partHead);
    }
    const QByteArray closing = mixed.isEmpty() ? QByteArray() : "--" + mixed + "--\r\n";
    QByteArray message;
    message.reserve(size + closing.size());
    message.append(head);
    // attachmentHeads has one entry per attachment in the same order, so one index serves both
    // lists.
    for (qsizetype i = 0; i < attachments.size(); ++i) {
        message.append(attachmentHeads[i]);
        appendBase64Lines(message, attachments[i].data);
        message.append("\r\n");
    }
    message.append(closing);
    return message;
}
