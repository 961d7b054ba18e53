#include "ActionsSession.h"
#include "platform/Settings.h"

// The remembered recipients and the weighted index of recipient completion.

namespace {

const QString carol = QStringLiteral("carol@example.org");
const QString newsletter = QStringLiteral("nieuws@winkel.nl");
const QString ownICloud = QStringLiteral("ann@icloud.com");

QCoro::Task<QList<Address>> answer(QList<Address> addresses, std::shared_ptr<int> asked)
{
    ++*asked;
    co_return addresses;
}

class RecipientsTest : public ActionsSession {
protected:
    void SetUp() override
    {
        const auto asked = contactsAsked;
        harness.environment.contactAddresses = [asked] {
            return answer({Address{QStringLiteral("Carol Contact"), carol}}, asked);
        };
        ActionsSession::SetUp();
    }

    static MailSummary from(const QString &name, const QString &address, bool isNewsletter = false)
    {
        MailSummary mail;
        mail.id = {QStringLiteral("list"), QUuid::createUuid().toString(QUuid::WithoutBraces)};
        mail.senderName = name;
        mail.senderAddress = address;
        mail.isNewsletter = isNewsletter;
        return mail;
    }

    std::optional<qint64> weight(const QString &address) const
    {
        const auto &entries = session().addressBook().entries();
        const auto found = entries.constFind(address.toLower());
        return found == entries.cend() ? std::nullopt : std::optional<qint64>(found->weight);
    }

    static Compose message(const QString &to, const QString &cc = {}, const QString &bcc = {})
    {
        Compose sent = Compose::new_();
        sent.to = to;
        sent.cc = cc;
        sent.bcc = bcc;
        return sent;
    }

    std::shared_ptr<int> contactsAsked = std::make_shared<int>(0);
};

TEST_F(RecipientsTest, RecordsValidFieldsAndStoresThem)
{
    session().recordRecipients(message(QStringLiteral("Piet Jansen <piet@example.org>, kees@example.org"), QStringLiteral("Jan, niet-goed")));

    ASSERT_EQ(session().sentRecipients.entries.size(), 2);
    EXPECT_EQ(session().sentRecipients.entries.at(0).name, QStringLiteral("Piet Jansen"));
    EXPECT_EQ(session().sentRecipients.entries.at(1).address, QStringLiteral("kees@example.org"));
    EXPECT_EQ(session().settings().data(QStringLiteral("sentRecipients")), session().sentRecipients.toData());
    EXPECT_TRUE(waitUntil([&] { return weight(QStringLiteral("piet@example.org")) == 20; }));
}

TEST_F(RecipientsTest, NoValidRecipientStoresAndRebuildsNothing)
{
    bool rebuilt = false;
    QObject::connect(&session(), &Session::addressBookChanged, [&] { rebuilt = true; });
    session().recordRecipients(message(QString(), QStringLiteral("Jan, piet"), QStringLiteral("  ")));

    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(session().sentRecipients.entries.isEmpty());
    EXPECT_FALSE(session().settings().data(QStringLiteral("sentRecipients")));
    EXPECT_FALSE(rebuilt);
}

TEST_F(RecipientsTest, WeightsBySource)
{
    session().setICloudAccounts({std::make_shared<ICloudMail>(ownICloud, QStringLiteral("pw"))});
    session().sentRecipients.add({Address{QString(), carol}}, Date::now());
    session().sentRecipients.add({Address{QString(), carol}, Address{QString(), newsletter}}, Date::now());
    session().cache.mails.insert(QStringLiteral("een"), {from(QStringLiteral("Carol"), carol), from(QString(), QStringLiteral("ANN@iCloud.com"))});
    session().cache.mails.insert(QStringLiteral("twee"),
        {from(QString(), carol), from(QStringLiteral("Carol C."), carol), from(QStringLiteral("Winkel"), newsletter, true)});

    runTask(session().rebuildAddressSuggestions());

    EXPECT_EQ(weight(carol), 50 + 40 + 3);
    EXPECT_EQ(session().addressBook().entries().value(carol).address.name, QStringLiteral("Carol Contact"));
    EXPECT_EQ(weight(newsletter), 20);
    EXPECT_FALSE(weight(ownICloud));

    // The contacts are read once per run.
    runTask(session().rebuildAddressSuggestions());
    EXPECT_EQ(*contactsAsked, 1);
    EXPECT_EQ(session().contactAddresses.value_or(QList<Address>()).size(), 1);
}

} // namespace
