#include "ActionsSession.h"

// Opening the compose window: when it is offered and which account sends.

namespace {

const QString ann = QStringLiteral("ann@icloud.com");
const QString bob = QStringLiteral("bob@icloud.com");

class ComposeEntryTest : public ActionsSession {
protected:
    static Folder icloudInbox(const QString &user)
    {
        Folder folder;
        folder.id = ICloudMail::folderId(user, QStringLiteral("INBOX"));
        folder.name = QStringLiteral("INBOX");
        folder.kind = Folder::Kind::inbox;
        folder.entries = folder.id.at(0);
        return folder;
    }

    static Session::Accounts accounts(const QStringList &users)
    {
        Session::Accounts all;
        for (const QString &user : users)
            all.append(std::make_shared<ICloudMail>(user, QStringLiteral("pw")));
        return all;
    }

    // Shows `shown` with `mail` as its one listed mail and selects it.
    void showAndSelect(const Folder &shown, const std::optional<MailSummary> &mail)
    {
        session().selectFolder(shown);
        session().setMails(mail ? Session::Mails{*mail} : Session::Mails{});
        session().setSelectedMailIDs(mail ? Session::IdSet{mail->id} : Session::IdSet{});
    }
};

TEST_F(ComposeEntryTest, OfferedCommandsAndSender)
{
    using K = Session::State::Kind;
    enum Shown { tutaInbox, annInbox, unified };
    enum Selected { none, tutaMail, bobMail };
    enum Shown3 { selectionDetails, earlierDetails, noDetails };
    struct Case {
        const char *name;
        K state;
        QStringList users;
        Shown folder;
        Selected selected;
        Shown3 details;
        bool composing;
        bool composes;
        bool replies;
        std::optional<QString> newFrom;   // when it composes
        std::optional<QString> replyFrom; // when it replies
    };
    const std::optional<QString> tuta;
    const QList<Case> cases{
        {"signed out, no iCloud", K::loggedOut, {}, tutaInbox, none, noDetails, false, false, false, tuta, tuta},
        {"signed in, the unified inbox", K::loggedIn, {ann}, unified, tutaMail, selectionDetails, false, true, true, tuta, tuta},
        {"an iCloud folder while signed in", K::loggedIn, {ann, bob}, annInbox, tutaMail, selectionDetails, false, true, true, ann, tuta},
        {"signed out, two accounts", K::loggedOut, {bob, ann}, unified, none, noDetails, false, true, false, bob, tuta},
        {"an iCloud mail answers from its account", K::loggedIn, {ann, bob}, annInbox, bobMail, selectionDetails, false, true, true, ann, bob},
        {"signed out, a Tuta mail", K::loggedOut, {ann}, tutaInbox, tutaMail, selectionDetails, false, true, false, ann, tuta},
        {"signed out, an iCloud mail", K::loggedOut, {ann, bob}, tutaInbox, bobMail, selectionDetails, false, true, true, ann, bob},
        {"details of an earlier mail", K::loggedIn, {}, tutaInbox, tutaMail, earlierDetails, false, true, false, tuta, tuta},
        {"details still loading", K::loggedIn, {}, tutaInbox, tutaMail, noDetails, false, true, false, tuta, tuta},
        {"composing", K::loggedIn, {ann}, tutaInbox, tutaMail, selectionDetails, true, false, false, tuta, tuta},
    };
    const MailSummary tutaListed = session().mails().at(0);
    const MailSummary icloudListed = icloudMail(bob, QStringLiteral("INBOX"), 7);
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        session().setCompose(std::nullopt);
        session().setState(K::loggedIn);
        session().setICloudAccounts(accounts(each.users));
        const QList<Folder> folders{folder(Folder::Kind::inbox), icloudInbox(ann), Folder::unifiedInbox()};
        const std::optional<MailSummary> mail = each.selected == none ? std::nullopt
            : std::optional<MailSummary>(each.selected == tutaMail ? tutaListed : icloudListed);
        showAndSelect(folders.at(each.folder), mail);
        session().setDetails(each.details == noDetails ? std::nullopt : std::optional<MailDetails>(MailDetails()));
        session().setDetailsFor(each.details == selectionDetails && mail ? std::optional<Id>(mail->id) : std::optional<Id>(Id{"x", "y"}));
        session().setState(each.state);
        if (each.composing)
            session().setCompose(Compose::new_());

        EXPECT_EQ(session().canCompose(), each.composes);
        EXPECT_EQ(session().canReply(), each.replies);
        EXPECT_EQ(session().canActOnSelectedMail(), mail && !each.composing && (each.selected == bobMail || each.state == K::loggedIn));

        const std::optional<Compose> before = session().compose();
        session().startCompose(Compose::Kind::reply);
        if (each.replies) {
            ASSERT_TRUE(session().compose());
            EXPECT_EQ(session().compose()->kind(), Compose::Kind::reply);
            EXPECT_EQ(session().compose()->from, each.replyFrom);
            session().setCompose(std::nullopt);
        } else {
            EXPECT_EQ(session().compose().has_value(), before.has_value());
        }
        session().newCompose();
        if (each.composes) {
            ASSERT_TRUE(session().compose());
            EXPECT_EQ(session().compose()->kind(), Compose::Kind::new_);
            EXPECT_EQ(session().compose()->from, each.newFrom);
        } else {
            EXPECT_EQ(session().compose().has_value(), each.composing);
        }
    }
}

// The own addresses are compared in lower case, whatever case the original wrote them in.
TEST_F(ComposeEntryTest, ReplyToAllLeavesOwnAddressesOutInAnyCase)
{
    session().setICloudAccounts(accounts({ann}));
    const MailSummary mail = session().mails().at(0);
    showAndSelect(folder(Folder::Kind::inbox), mail);
    MailDetails shown;
    shown.to = {Address{QString(), QStringLiteral("ANN@iCloud.com")}, Address{QStringLiteral("Piet"), QStringLiteral("piet@example.org")}};
    const QString own = session().mail->ownAddress().value_or(QString());
    ASSERT_FALSE(own.isEmpty());
    shown.cc = {Address{QString(), own.toUpper()}};
    session().setDetails(shown);
    session().setDetailsFor(mail.id);

    session().startCompose(Compose::Kind::replyAll);

    ASSERT_TRUE(session().compose());
    const QString recipients = (session().compose()->to + u',' + session().compose()->cc).toLower();
    EXPECT_TRUE(recipients.contains(QStringLiteral("piet@example.org"))) << recipients.toStdString();
    EXPECT_FALSE(recipients.contains(ann)) << recipients.toStdString();
    EXPECT_FALSE(recipients.contains(own.toLower())) << recipients.toStdString();
    EXPECT_FALSE(session().compose()->from);
}

} // namespace
