// Every operation of the client against a real Dovecot (started by the test fixture).
#include "DovecotPeer.h"
#include "support/RunTask.h"

#include "protocols/IMAPClient.h"
#include "support/NetworkError.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct Mail {
    QString subject = u"Hallo"_qs;
    QString messageId = u"<hallo@example.nl>"_qs;
    QByteArray extraHeaders;
    QByteArray body = "Dag Bob,\r\n\r\nTot morgen.\r\n";
    QByteArray contentType = "text/plain; charset=utf-8";

    QByteArray bytes() const
    {
        return "From: Anna Bakker <anna@example.nl>\r\nTo: bob@example.nl\r\nSubject: " + subject.toUtf8()
            + "\r\nMessage-ID: " + messageId.toUtf8() + "\r\nDate: Tue, 5 Mar 2024 10:00:00 +0100\r\nMIME-Version: 1.0\r\nContent-Type: "
            + contentType + "\r\n" + extraHeaders + "\r\n" + body;
    }
};

// A report as an attachment, beside its text.
Mail withAttachment()
{
    Mail mail;
    mail.subject = u"Jaaroverzicht"_qs;
    mail.messageId = u"<report@example.nl>"_qs;
    mail.contentType = "multipart/mixed; boundary=\"b1\"";
    mail.body = "--b1\r\nContent-Type: text/plain; charset=ISO-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
                "Zie bijlage.\r\n--b1\r\nContent-Type: application/pdf; name=\"a.pdf\"\r\nContent-Disposition: attachment; "
                "filename=\"a.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n--b1--\r\n";
    return mail;
}

class IMAPDovecot : public ::testing::Test {
protected:
    std::unique_ptr<IMAPClient> signIn(const QString &user)
    {
        auto client = DovecotPeer::client();
        runTask(client->connect());
        runTask(client->login(user, DovecotPeer::password(user)));
        return client;
    }

    // Signs in as `user`, appends the mails to INBOX and selects it.
    std::unique_ptr<IMAPClient> inboxWith(const QString &user, const QList<Mail> &mails, const QString &flags = u"()"_qs)
    {
        auto client = signIn(user);
        for (const auto &mail : mails)
            runTask(client->append(u"INBOX"_qs, mail.bytes(), flags));
        EXPECT_EQ(runTask(client->select(u"INBOX"_qs)), mails.size());
        return client;
    }
};

TEST_F(IMAPDovecot, LoginAndLogout)
{
    auto client = signIn(u"login"_qs);
    runTask(client->logout());
    EXPECT_EQ(std::optional(u"niet verbonden"_qs),
        [&]() -> std::optional<QString> {
            try {
                runTask(client->select(u"INBOX"_qs));
            } catch (const IMAPClient::Failure &failure) {
                return failure.description();
            }
            return std::nullopt;
        }());
}

TEST_F(IMAPDovecot, AWrongPasswordFailsWithTheServersText)
{
    auto client = DovecotPeer::client();
    runTask(client->connect());
    try {
        runTask(client->login(u"wrongpassword"_qs, u"not-the-password"_qs));
        FAIL() << "login succeeded";
    } catch (const IMAPClient::Failure &failure) {
        EXPECT_EQ(failure.description(), u"LOGIN …: NO [AUTHENTICATIONFAILED] Authentication failed."_qs);
        EXPECT_TRUE(failure.fromServer);
        EXPECT_FALSE(failure.description().contains(u"not-the-password"));
        EXPECT_FALSE(failure.description().contains(u"wrongpassword"));
    }
}

TEST_F(IMAPDovecot, AnUntrustedCertificateFailsTheConnect)
{
    IMAPClient client(u"localhost"_qs, DovecotPeer::port(), true);
    try {
        runTask(client.connect());
        FAIL() << "connected without trusting the test CA";
    } catch (const NetworkError &error) {
        EXPECT_TRUE(error.description().startsWith(u"TLS-fout: ")) << error.description().toStdString();
    }
}

TEST_F(IMAPDovecot, FoldersCarryTheirSpecialUse)
{
    auto client = signIn(u"folders"_qs);
    const auto folders = runTask(client->folders());
    const QList<IMAPFolder> expected = {
        {u"Sent Messages"_qs, u"/"_qs, u"\\sent"_qs, true},
        {u"Deleted Messages"_qs, u"/"_qs, u"\\trash"_qs, true},
        {u"Archive"_qs, u"/"_qs, u"\\archive"_qs, true},
        {u"Junk"_qs, u"/"_qs, u"\\junk"_qs, true},
        {u"Drafts"_qs, u"/"_qs, u"\\drafts"_qs, true},
        {u"INBOX"_qs, u"/"_qs, std::nullopt, true},
    };
    for (const auto &folder : expected)
        EXPECT_TRUE(folders.contains(folder)) << folder.name.toStdString();
    EXPECT_EQ(folders.size(), expected.size());
}

TEST_F(IMAPDovecot, NamesWithAccentsAndCombiningMarksRoundTrip)
{
    auto client = signIn(u"utf7"_qs);
    const QStringList names = {u"Été"_qs, u"Re\u0301sume\u0301"_qs, u"日本語"_qs, u"R&D \"quoted\" \\ back"_qs};
    for (const auto &name : names)
        runTask(client->create(name));
    const auto folders = runTask(client->folders());
    for (const auto &name : names) {
        EXPECT_TRUE(std::any_of(folders.begin(), folders.end(), [&](const IMAPFolder &f) { return f.name == name; })) << name.toStdString();
        EXPECT_EQ(runTask(client->select(name)), 0);
    }
}

TEST_F(IMAPDovecot, SelectCountsTheMessages)
{
    auto client = signIn(u"selectfolder"_qs);
    EXPECT_EQ(runTask(client->select(u"Archive"_qs)), 0);
    inboxWith(u"selectfolder"_qs, {Mail(), Mail()});
    try {
        runTask(client->select(u"Nope"_qs));
        FAIL() << "selected a missing mailbox";
    } catch (const IMAPClient::Failure &failure) {
        EXPECT_TRUE(failure.description().startsWith(u"SELECT \"Nope\": NO "_qs)) << failure.description().toStdString();
        EXPECT_TRUE(failure.fromServer);
    }
}

TEST_F(IMAPDovecot, NewestReadsTheSummaries)
{
    Mail newsletter;
    newsletter.subject = u"=?utf-8?Q?Caf=C3=A9_nieuws?="_qs;
    newsletter.extraHeaders = "List-Unsubscribe: <mailto:uit@example.nl>\r\n";
    auto client = inboxWith(u"newest"_qs, {Mail(), newsletter, withAttachment()}, u"(\\Seen)"_qs);

    const auto messages = runTask(client->newest(2, 3));
    ASSERT_EQ(messages.size(), 2);
    QList<quint32> uids = {messages[0].uid, messages[1].uid};
    std::sort(uids.begin(), uids.end());
    EXPECT_EQ(uids, (QList<quint32>{2, 3}));
    for (const auto &message : messages) {
        EXPECT_EQ(message.from, (Address{u"Anna Bakker"_qs, u"anna@example.nl"_qs}));
        EXPECT_TRUE(message.seen);
        EXPECT_GT(message.received, IMAPMessage::distantPast());
        if (message.uid == 2) {
            EXPECT_EQ(message.subject, u"Café nieuws"_qs);
            EXPECT_TRUE(message.isNewsletter);
            EXPECT_FALSE(message.hasAttachments);
        } else {
            EXPECT_EQ(message.subject, u"Jaaroverzicht"_qs);
            EXPECT_FALSE(message.isNewsletter);
            EXPECT_TRUE(message.hasAttachments);
        }
    }
    EXPECT_EQ(runTask(client->newest(50, 3)).size(), 3);
    EXPECT_TRUE(runTask(client->newest(50, 0)).isEmpty());
}

TEST_F(IMAPDovecot, SearchFindsAMessageById)
{
    auto client = inboxWith(u"search"_qs, {Mail(), withAttachment()});
    EXPECT_EQ(runTask(client->search(u"<report@example.nl>"_qs)), QList<quint32>{2});
    EXPECT_TRUE(runTask(client->search(u"<\"nope\"\\@example.nl>"_qs)).isEmpty());
}

TEST_F(IMAPDovecot, EnvelopeOfOneMessage)
{
    auto client = inboxWith(u"envelope"_qs, {Mail()});
    const auto message = runTask(client->envelope(1));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->subject, u"Hallo"_qs);
    EXPECT_FALSE(message->seen);
    EXPECT_FALSE(runTask(client->envelope(99)));
}

TEST_F(IMAPDovecot, PreviewsFetchOnlyTheTextParts)
{
    Mail html;
    html.contentType = "text/html; charset=utf-8";
    html.body = "<html><body><p>Nieuwe <b>aanbiedingen</b></p></body></html>\r\n";
    auto client = inboxWith(u"previews"_qs, {Mail(), withAttachment(), html});
    const auto previews = runTask(client->previews({1, 2, 3, 99}, 200));
    EXPECT_EQ(previews.size(), 3);
    EXPECT_TRUE(previews.value(1).contains(u"Tot morgen"_qs)) << previews.value(1).toStdString();
    EXPECT_TRUE(previews.value(2).contains(u"Zie bijlage"_qs)) << previews.value(2).toStdString();
    EXPECT_TRUE(previews.value(3).contains(u"aanbiedingen"_qs)) << previews.value(3).toStdString();
    EXPECT_FALSE(previews.value(3).contains(u"<b>"_qs));
    EXPECT_TRUE(runTask(client->previews({}, 200)).isEmpty());
    // Reading previews never marks a message read.
    EXPECT_EQ(runTask(client->unseen(u"INBOX"_qs)), 3);
}

TEST_F(IMAPDovecot, OutlineGivesHeaderAndLeaves)
{
    auto client = inboxWith(u"outline"_qs, {withAttachment()});
    const auto outline = runTask(client->outline(1));
    EXPECT_TRUE(outline.header.contains("Subject: Jaaroverzicht\r\n"));
    ASSERT_EQ(outline.leaves.size(), 2);
    EXPECT_EQ(outline.leaves[0].path, u"1"_qs);
    EXPECT_EQ(outline.leaves[0].headers.front().second, u"text/plain; charset=\"ISO-8859-1\""_qs);
    EXPECT_EQ(outline.leaves[1].path, u"2"_qs);
    EXPECT_EQ(outline.leaves[1].headers.back(), (QPair<QString, QString>{u"Content-Disposition"_qs, u"attachment; filename=\"a.pdf\""_qs}));
    EXPECT_EQ(outline.leaves[1].size, 12 * 3 / 4);
    try {
        runTask(client->outline(99));
        FAIL() << "an outline of a missing message";
    } catch (const IMAPClient::Failure &failure) {
        EXPECT_EQ(failure.description(), u"bericht 99 niet gevonden"_qs);
        EXPECT_TRUE(failure.notFound);
    }
}

TEST_F(IMAPDovecot, PartsAndWholeMessages)
{
    const Mail report = withAttachment();
    auto client = inboxWith(u"parts"_qs, {report});
    const auto parts = runTask(client->parts(1, {u"1"_qs, u"2"_qs, u"7"_qs}));
    EXPECT_EQ(parts.value(u"1"_qs), QByteArray("Zie bijlage."));
    EXPECT_EQ(parts.value(u"2"_qs), QByteArray("JVBERi0xLjQK"));
    EXPECT_TRUE(parts.value(u"7"_qs).isEmpty()); // Dovecot answers a missing part with an empty string
    EXPECT_TRUE(runTask(client->parts(1, {})).isEmpty());

    EXPECT_EQ(runTask(client->message(1)), report.bytes());
    try {
        runTask(client->message(42));
        FAIL() << "a missing message";
    } catch (const IMAPClient::Failure &failure) {
        EXPECT_EQ(failure.description(), u"bericht 42 niet gevonden"_qs);
        EXPECT_TRUE(failure.fromServer);
        EXPECT_TRUE(failure.notFound);
    }
    // Reading never marks a message read.
    EXPECT_FALSE(runTask(client->envelope(1))->seen);
}

TEST_F(IMAPDovecot, SeenFlagAndUnseenCount)
{
    auto client = inboxWith(u"seen"_qs, {Mail(), Mail(), Mail()});
    EXPECT_EQ(runTask(client->unseen(u"INBOX"_qs)), 3);
    runTask(client->setSeen(true, {1, 3}));
    EXPECT_EQ(runTask(client->unseen(u"INBOX"_qs)), 1);
    runTask(client->setSeen(false, {3}));
    EXPECT_EQ(runTask(client->unseen(u"INBOX"_qs)), 2);
    runTask(client->setSeen(true, {}));
}

TEST_F(IMAPDovecot, UnseenReadsOnlyTheStatusAttributes)
{
    // Dovecot answers: * STATUS "UNSEEN 5" (UNSEEN 0)
    auto client = signIn(u"unseen"_qs);
    runTask(client->create(u"UNSEEN 5"_qs));
    EXPECT_EQ(runTask(client->unseen(u"UNSEEN 5"_qs)), 0);
    runTask(client->append(u"UNSEEN 5"_qs, Mail().bytes(), u"()"_qs));
    EXPECT_EQ(runTask(client->unseen(u"UNSEEN 5"_qs)), 1);
}

TEST_F(IMAPDovecot, DeleteFinallyExpungesOnlyThoseUids)
{
    auto client = inboxWith(u"deletefinally"_qs, {Mail(), Mail(), Mail()});
    runTask(client->deleteFinally({2}));
    EXPECT_EQ(runTask(client->select(u"INBOX"_qs)), 2);
    EXPECT_FALSE(runTask(client->envelope(2)));
    EXPECT_TRUE(runTask(client->envelope(3)));
    runTask(client->deleteFinally({}));
}

TEST_F(IMAPDovecot, AppendToAMissingFolderIsRefused)
{
    auto client = signIn(u"appendrefused"_qs);
    try {
        runTask(client->append(u"Nope"_qs, Mail().bytes(), u"(\\Seen)"_qs));
        FAIL() << "appended to a missing folder";
    } catch (const IMAPClient::Failure &failure) {
        EXPECT_TRUE(failure.description().startsWith(u"APPEND: S2 NO [TRYCREATE]"_qs)) << failure.description().toStdString();
        EXPECT_TRUE(failure.fromServer);
    }
    // The channel is still in step.
    EXPECT_EQ(runTask(client->select(u"INBOX"_qs)), 0);
}

TEST_F(IMAPDovecot, FlagsAreAdded)
{
    auto client = inboxWith(u"flags"_qs, {Mail(), Mail()});
    runTask(client->addFlag(u"\\Answered"_qs, {1}));
    runTask(client->addFlag(u"$Forwarded"_qs, {1, 2}));
    const auto first = runTask(client->envelope(1));
    const auto second = runTask(client->envelope(2));
    EXPECT_TRUE(first->answered && first->forwarded);
    EXPECT_TRUE(!second->answered && second->forwarded);
}

TEST_F(IMAPDovecot, CreateAndMove)
{
    auto client = inboxWith(u"createmove"_qs, {Mail(), Mail()});
    runTask(client->create(u"Projecten/2024"_qs));
    runTask(client->move({1}, u"Projecten/2024"_qs));
    runTask(client->move({}, u"Projecten/2024"_qs));
    EXPECT_EQ(runTask(client->select(u"INBOX"_qs)), 1);
    EXPECT_EQ(runTask(client->select(u"Projecten/2024"_qs)), 1);
}

TEST_F(IMAPDovecot, IdleSeesAMessageFromASecondSession)
{
    auto watcher = inboxWith(u"idle"_qs, {});
    auto sender = signIn(u"idle"_qs);
    auto watching = watcher->idle(1500s);
    runTask(sender->append(u"INBOX"_qs, Mail().bytes(), u"()"_qs));
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_TRUE(runTask(std::move(watching)));
    EXPECT_LT(elapsed.elapsed(), 2000);
    // The connection is fit for the next command.
    EXPECT_EQ(runTask(watcher->select(u"INBOX"_qs)), 1);
}

} // namespace
