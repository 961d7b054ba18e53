#include "protocols/IMAPClientText.h"

#include "protocols/IMAPClient.h"
#include "protocols/IMAPMailboxName.h"
#include "support/Utf8.h"

namespace IMAPClientText {

QString quoted(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\\', u"\\\\"_qs).replace(u'"', u"\\\""_qs);
    return u'"' + escaped + u'"';
}

QString mailbox(const QString &name)
{
    return quoted(IMAP::encodeMailbox(name));
}

QString uidSet(const QList<quint32> &uids)
{
    QStringList numbers;
    numbers.reserve(uids.size());
    for (const quint32 uid : uids)
        numbers.append(QString::number(uid));
    return numbers.join(u',');
}

QString head(const QByteArray &reply, qsizetype bytes)
{
    return Utf8::decodeLossy(QByteArrayView(reply).first(std::min(bytes, reply.size())));
}

void refuseLineBreaks(const QByteArray &line)
{
    for (const char c : line)
        if (c == '\r' || c == '\n' || c == '\0')
            throw IMAPClient::Failure(u"ongeldig teken in opdracht"_qs, true);
}

} // namespace IMAPClientText
