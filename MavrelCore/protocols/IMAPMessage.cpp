#include "protocols/IMAPMessage.h"

#include <QDate>
#include <QTimeZone>

Date IMAPMessage::distantPast()
{
    static const Date date = Date::fromDateTime(QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));
    return date;
}

size_t qHash(const IMAPMessage &message, size_t seed) noexcept
{
    return qHashMulti(seed, message.uid, message.subject, message.from, message.received, message.seen, message.answered,
        message.forwarded, message.isNewsletter, message.hasAttachments);
}
