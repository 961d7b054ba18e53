#include "DovecotAccount.h"

#include "FakeBridge.h"

namespace {

class ICloudMails : public DovecotAccount {};

} // namespace

TEST_F(ICloudMails, ListsNewestFirst)
{
    for (int i = 1; i <= 3; ++i)
        seed(QStringLiteral("INBOX"), plainMail(QStringLiteral("Bericht %1").arg(i), QStringLiteral("<%1@x>").arg(i)),
             i == 1 ? QStringLiteral("(\\Seen \\Answered)") : QStringLiteral("()"));
    const auto mail = account();
    const auto all = runTask(mail->mails(inbox(), 10));
    ASSERT_EQ(all.size(), 3);
    for (qsizetype i = 1; i < all.size(); ++i)
        EXPECT_GE(all[i - 1].received.secondsSince2001, all[i].received.secondsSince2001);
    EXPECT_EQ(runTask(mail->mails(inbox(), 2)).size(), 2);
    const auto first = std::find_if(all.begin(), all.end(), [](const MailSummary &m) { return m.subject == u"Bericht 1"; });
    ASSERT_NE(first, all.end());
    EXPECT_EQ(first->id, ICloudMail::mailId(user(), QStringLiteral("INBOX"), 1));
    EXPECT_EQ(first->senderName, u"Ann");
    EXPECT_EQ(first->senderAddress, u"ann@example.com");
    EXPECT_FALSE(first->unread);
    EXPECT_TRUE(first->replied);
    ASSERT_TRUE(first->preview);
    EXPECT_TRUE(first->preview->contains(u"Hallo daar")) << first->preview->toStdString();
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const MailSummary &m) { return m.unread; }), 2);
}

TEST_F(ICloudMails, EmptyFolderGivesEmptyList)
{
    EXPECT_TRUE(runTask(account()->mails(folder(QStringLiteral("Drafts"), Folder::Kind::draft), 50)).isEmpty());
}

TEST_F(ICloudMails, OutlineFetchesOnlyTheDisplayPart)
{
    seed(QStringLiteral("INBOX"), richMail(QStringLiteral("<rijk@x>")));
    seed(QStringLiteral("INBOX"), "From: ann@example.com\r\nSubject: Alleen een bestand\r\nContent-Type: application/pdf\r\n"
                                  "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n");
    const auto mail = account();
    const Id id = ICloudMail::mailId(user(), QStringLiteral("INBOX"), 1);

    const MIMEMessage outline = runTask(mail->outline(id));
    ASSERT_EQ(outline.parts.size(), 4);
    EXPECT_TRUE(outline.html().contains(u"cid:logo@x"));
    EXPECT_TRUE(outline.parts[1].body.isEmpty());
    EXPECT_EQ(runTask(mail->messageId(id)), u"<rijk@x>"_qs);

    FakeBridge bridge;
    const MailDetails pending = runTask(ICloudMail::details(outline, id, bridge));
    EXPECT_EQ(pending.imagesPending, std::optional<bool>(true));
    EXPECT_TRUE(bridge.images().isEmpty());
    QStringList names;
    for (const MailAttachment &attachment : pending.attachments)
        names.append(attachment.name);
    EXPECT_EQ(names, QStringList({"bijlage", "plan.pdf"})); // the unshown image and the PDF, never the shown one
    EXPECT_EQ(pending.to.size(), 1);
    EXPECT_EQ(pending.cc.size(), 1);

    const MIMEMessage complete = runTask(mail->withImages(id));
    EXPECT_EQ(complete.parts[1].decoded(), QByteArray::fromBase64("iVBORw0KGgo="));
    EXPECT_TRUE(complete.parts[2].body.isEmpty()); // not shown, so not fetched
    const MailDetails shown = runTask(ICloudMail::details(complete, id, bridge));
    EXPECT_EQ(shown.imagesPending, std::nullopt);
    ASSERT_EQ(bridge.images().size(), 1);
    EXPECT_EQ(bridge.images()[0].toObject().value("cid").toString(), u"logo@x");
    EXPECT_EQ(bridge.images()[0].toObject().value("base64").toString(), u"iVBORw0KGgo=");

    const MailAttachment pdf = shown.attachments.last();
    EXPECT_EQ(runTask(mail->attachment(pdf)), QByteArray::fromBase64("JVBERi0xLjQK"));
    const MIMEMessage nothingToShow = runTask(mail->outline(ICloudMail::mailId(user(), QStringLiteral("INBOX"), 2)));
    ASSERT_EQ(nothingToShow.parts.size(), 1);
    EXPECT_TRUE(nothingToShow.parts[0].body.isEmpty());

    MailAttachment beyond = pdf;
    beyond.id[1] = QStringLiteral("4");
    try {
        runTask(mail->attachment(beyond));
        ADD_FAILURE();
    } catch (const IMAPClient::Failure &failure) {
        EXPECT_EQ(failure.description(), u"bijlage niet gevonden");
    }
}

TEST_F(ICloudMails, BrokenAttachmentFailsClearly)
{
    seed(QStringLiteral("INBOX"), richMail(QStringLiteral("<kapot@x>"), "!!!!"));
    const auto mail = account();
    const Id id = ICloudMail::mailId(user(), QStringLiteral("INBOX"), 1);
    const MailAttachment pdf{{id.join(u'/'), QStringLiteral("3")}, QStringLiteral("plan.pdf"), 4, QStringLiteral("application/pdf")};
    try {
        runTask(mail->attachment(pdf));
        ADD_FAILURE() << "an undecodable attachment was saved as an empty file";
    } catch (const IMAPClient::Failure &failure) {
        EXPECT_EQ(failure.description(), u"bijlage kon niet gelezen worden");
        EXPECT_FALSE(failure.fromServer);
    }
}

TEST_F(ICloudMails, FindPrefersTheNamedFolder)
{
    seed(QStringLiteral("Archive"), plainMail(QStringLiteral("Kopie"), QStringLiteral("<dubbel@x>")));
    seed(QStringLiteral("INBOX"), plainMail(QStringLiteral("Eerste"), QStringLiteral("<ander@x>")));
    seed(QStringLiteral("INBOX"), plainMail(QStringLiteral("Origineel"), QStringLiteral("<dubbel@x>")));
    const auto mail = account();
    const auto folders = runTask(mail->folders());
    const auto found = runTask(mail->find({user(), QStringLiteral("INBOX"), 99, QStringLiteral("<dubbel@x>")}, folders));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->folder.name, u"INBOX");
    EXPECT_EQ(found->mail.id, ICloudMail::mailId(user(), QStringLiteral("INBOX"), 2));
    const auto elsewhere = runTask(mail->find({user(), QStringLiteral("Weg"), 1, QStringLiteral("<dubbel@x>")}, folders));
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(elsewhere->mail.subject, elsewhere->folder.name == u"INBOX" ? u"Origineel"_qs : u"Kopie"_qs);
    EXPECT_FALSE(runTask(mail->find({user(), QStringLiteral("Weg"), 1, std::nullopt}, folders)));
}

TEST_F(ICloudMails, FindWithBlankMessageIdUsesTheUid)
{
    seed(QStringLiteral("INBOX"), plainMail(QStringLiteral("Een"), QStringLiteral("<een@x>")));
    seed(QStringLiteral("INBOX"), plainMail(QStringLiteral("Twee"), QStringLiteral("<twee@x>")));
    const auto mail = account();
    const auto found = runTask(mail->find({user(), QStringLiteral("INBOX"), 1, QStringLiteral(" ")}, {inbox()}));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->mail.subject, u"Een"); // a blank search would have matched both, and taken the newest
}

TEST_F(ICloudMails, CacheKeepsTwentyMessagesFirstInFirstOut)
{
    const auto seeder = otherSession();
    QList<quint32> uids;
    for (quint32 uid = 1; uid <= 21; ++uid) {
        runTask(seeder->append(QStringLiteral("INBOX"), plainMail(QStringLiteral("Bericht %1").arg(uid), QStringLiteral("<c%1@x>").arg(uid)), QStringLiteral("()")));
        uids.append(uid);
    }
    const auto mail = account();
    const auto id = [&](quint32 uid) { return ICloudMail::mailId(user(), QStringLiteral("INBOX"), uid); };
    for (quint32 uid = 1; uid <= 20; ++uid)
        runTask(mail->message(id(uid)));
    runTask(mail->message(id(1))); // a lookup does not keep it longer
    runTask(mail->message(id(21)));

    runTask(seeder->select(QStringLiteral("INBOX")));
    runTask(seeder->deleteFinally(uids)); // from here on only the cache can answer

    try {
        runTask(mail->message(id(1)));
        ADD_FAILURE() << "the first message stored is still cached";
    } catch (const IMAPClient::Failure &failure) {
        EXPECT_TRUE(failure.notFound);
        EXPECT_EQ(failure.description(), u"bericht 1 niet gevonden");
    }
    EXPECT_EQ(runTask(mail->message(id(2))).subject(), u"Bericht 2");
    EXPECT_EQ(runTask(mail->outline(id(21))).parts.first().text().trimmed(), u"Hallo daar"); // the whole message
}
