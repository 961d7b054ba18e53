// Recipient completion: the people the user sent mail to, and the weighted index built from
// contacts, those recipients and the senders of the cached lists.
#include "Session.h"

#include "platform/Settings.h"
#include "support/Text.h"

#include <QPointer>

namespace {

constexpr qint64 contactWeight = 50;
constexpr qint64 sentWeight = 20; // per send
constexpr qint64 senderWeight = 1; // per cached mail

} // namespace

void Session::recordRecipients(const Compose &message)
{
    QList<Address> recipients;
    for (const QString *field : {&message.to, &message.cc, &message.bcc})
        recipients.append(Compose::parseAddresses(*field).value_or(QList<Address>()));
    if (recipients.isEmpty())
        return;
    sentRecipients.add(recipients, now());
    m_settings->setData(QStringLiteral("sentRecipients"), sentRecipients.toData());
    startTask(&Session::rebuildAddressSuggestions);
}

QCoro::Task<> Session::rebuildAddressSuggestions()
{
    if (!contactAddresses) {
        const QPointer<Session> self(this);
        QList<Address> fetched;
        if (m_environment.contactAddresses)
            fetched = co_await m_environment.contactAddresses();
        if (!self)
            co_return;
        if (!contactAddresses)
            contactAddresses = fetched;
    }
    AddressSuggestions book;
    qsizetype cachedMails = 0;
    for (const Mails &list : cache.mails)
        cachedMails += list.size();
    book.reserve(contactAddresses->size() + sentRecipients.entries.size() + cachedMails);
    for (const Address &each : *contactAddresses)
        book.add(each, contactWeight);
    for (const SentRecipients::Entry &each : sentRecipients.entries)
        book.add(Address{each.name, each.address}, sentWeight * each.count);
    const QSet<QString> own = ownAddresses();
    for (const Mails &list : cache.mails) {
        for (const MailSummary &each : list) {
            if (each.isNewsletter || own.contains(Text::lower(each.senderAddress)))
                continue;
            book.add(Address{each.senderName, each.senderAddress}, senderWeight);
        }
    }
    setAddressBook(std::move(book));
}
