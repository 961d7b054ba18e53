#pragma once

#include "model/Address.h"
#include "support/Date.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// One message to send, and its writer: RFC 5322 with a MIME body, CR LF line ends. The body is
// always a multipart/alternative of quoted-printable UTF-8 text and HTML, inside a
// multipart/mixed with the base64 attachments when there are any. Writing never fails.
class OutgoingMail {
public:
    struct Attachment {
        QString name;
        QString mimeType;
        QByteArray data;
    };

    // The Message-ID domain when the sender's address has none: the mail service's own domain.
    static constexpr QStringView fallbackMessageIdDomain = u"icloud.com";

    OutgoingMail(Address from, QList<Address> to, QList<Address> cc, QList<Address> bcc, QString subject, QString text,
                 QString html, QList<Attachment> attachments, std::optional<QString> inReplyTo);

    Address from;
    QList<Address> to;
    QList<Address> cc;
    QList<Address> bcc; // in the envelope only, never in the message text
    QString subject;
    QString text;
    QString html; // what goes between the body tags
    QList<Attachment> attachments;
    std::optional<QString> inReplyTo;
    Date date;

    QString messageId() const { return m_messageId; }

    // The envelope: to, cc, then bcc.
    QList<Address> recipients() const;

    // The whole message. Each call makes new boundaries; nothing else differs between calls.
    QByteArray rfc822() const;

private:
    QString m_messageId;
};
