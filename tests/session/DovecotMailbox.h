#pragma once

#include "SessionDovecot.h"
#include "support/RunTask.h"

#include <QProcess>
#include <QStringList>

// The run's Dovecot as others see it: another IMAP session that saves mail, and the server's
// own admin tool that reads the mailboxes back.
namespace DovecotMailbox {

// A plain mail; a newsletter carries a List-Unsubscribe header.
inline QByteArray message(const QString &user, const QString &subject, bool newsletter = false)
{
    QByteArray text = "From: Ann <ann@voorbeeld.nl>\r\nTo: " + user.toUtf8() + "@localhost\r\nSubject: " + subject.toUtf8()
        + "\r\nDate: Sat, 26 Dec 2026 10:00:00 +0100\r\nMessage-ID: <" + subject.toUtf8().toBase64(QByteArray::Base64UrlEncoding) + "@voorbeeld.nl>\r\n";
    if (newsletter)
        text += "List-Unsubscribe: <mailto:weg@voorbeeld.nl>\r\n";
    return text + "\r\nHoi.\r\n";
}

// Saves the mail unread into the mailbox over an IMAP session of its own.
inline void save(const QString &user, const QString &password, const QByteArray &message, const QString &mailbox = QStringLiteral("INBOX"))
{
    const auto client = sessionDovecot().imapClient();
    runTask(client->connect());
    runTask(client->login(user, password));
    runTask(client->append(mailbox, message, QStringLiteral("()")));
    runTask(client->logout());
}

// The lines doveadm writes for the arguments, run against the run's server.
inline QStringList doveadm(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("doveadm"),
        QStringList{QStringLiteral("-c"), sessionDovecotFile(QStringLiteral("server")) + QStringLiteral("/dovecot.conf")} + arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

inline QStringList mailboxes(const QString &user)
{
    return doveadm({QStringLiteral("mailbox"), QStringLiteral("list"), QStringLiteral("-u"), user});
}

// The UIDs in the mailbox, as the server numbers them.
inline QStringList uids(const QString &user, const QString &mailbox)
{
    QStringList found;
    for (const QString &line : doveadm({QStringLiteral("search"), QStringLiteral("-u"), user, QStringLiteral("mailbox"), mailbox, QStringLiteral("ALL")}))
        found.append(line.section(u' ', 1, 1));
    return found;
}

} // namespace DovecotMailbox
