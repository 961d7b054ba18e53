#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// How the client turns arguments into command text and replies into failure text.
namespace IMAPClientText {

// A quoted string: backslashes doubled, then double quotes escaped.
QString quoted(const QString &text);

// The mailbox name in modified UTF-7, quoted.
QString mailbox(const QString &name);

// UIDs in decimal joined by ",", in the order given.
QString uidSet(const QList<quint32> &uids);

// The first `bytes` bytes of a reply as lossy UTF-8.
QString head(const QByteArray &reply, qsizetype bytes);

// Throws the client's refusal when outside input would put a line break or NUL into a command:
// the server would run whatever follows as a command of its own.
void refuseLineBreaks(const QByteArray &line);

} // namespace IMAPClientText
