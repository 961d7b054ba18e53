#pragma once

#include <QByteArray>
#include <QString>

// A small RFC 5322 message.
inline QByteArray plainMail(const QString &subject, const QString &messageId, const QString &body = QStringLiteral("Hallo daar"))
{
    return (u"From: Ann <ann@example.com>\r\nTo: Bob <bob@example.com>\r\nSubject: "_qs + subject
            + u"\r\nMessage-ID: "_qs + messageId + u"\r\nDate: Mon, 21 Dec 2026 08:00:00 +0100\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"_qs
            + body + u"\r\n"_qs)
        .toUtf8();
}

// An HTML mail showing one inline image, with a second image it does not show and a PDF.
inline QByteArray richMail(const QString &messageId, const QByteArray &pdfBody = "JVBERi0xLjQK")
{
    return "From: Ann <ann@example.com>\r\nTo: Bob <bob@example.com>\r\nCc: Cor <cor@example.com>\r\n"
           "Subject: Met plaatjes\r\nMessage-ID: "
        + messageId.toUtf8()
        + "\r\nDate: Mon, 21 Dec 2026 08:00:00 +0100\r\nMIME-Version: 1.0\r\n"
          "Content-Type: multipart/mixed; boundary=\"buiten\"\r\n\r\n"
          "--buiten\r\nContent-Type: multipart/related; boundary=\"binnen\"\r\n\r\n"
          "--binnen\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>Hallo <img src=\"cid:logo@x\"></p>\r\n"
          "--binnen\r\nContent-Type: image/png\r\nContent-ID: <logo@x>\r\nContent-Transfer-Encoding: base64\r\n\r\niVBORw0KGgo=\r\n"
          "--binnen\r\nContent-Type: image/gif\r\nContent-ID: <los@x>\r\nContent-Transfer-Encoding: base64\r\n\r\nR0lGODlh\r\n"
          "--binnen--\r\n"
          "--buiten\r\nContent-Type: application/pdf; name=\"plan.pdf\"\r\nContent-Disposition: attachment; filename=\"plan.pdf\"\r\n"
          "Content-Transfer-Encoding: base64\r\n\r\n"
        + pdfBody + "\r\n--buiten--\r\n";
}
