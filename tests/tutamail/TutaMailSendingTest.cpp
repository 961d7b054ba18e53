/*
 * Checks the way from a Compose to the single "sendMail" call and what can be done with a sent
 * mail afterwards. Addresses, the own address and the attached files are checked first, so a
 * refused mail leaves no call on the bridge. Text, recipients, files and any answered mail are
 * then packed into one object, and the answer decides whether a SentMail comes back. That SentMail
 * is what undo needs later. The fixture signs in first, because sending fails without an own
 * address.
 */
#include "TutaMailFixture.h"

#include "icloud/ICloudMail.h"
#include "model/Compose.h"
#include "support/Files.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Signs in before each test and offers a temporary folder for attachments, plus a ready-made mail
// to answer.
class SendingTest : public TutaMailTest {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // usable folder.
        ASSERT_TRUE(folder.isValid());
        signIn();
    }

    // Writes a file of exactly size bytes, all "x". The checks are EXPECT because a fatal
    // assertion can't be used in a function that returns a value. Buffered data reaches the disk
    // when out is destroyed on return, before the caller sends the mail.
    QUrl file(const QString &name, qint64 size)
    {
        QFile out(folder.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(size, 'x'));
        return QUrl::fromLocalFile(out.fileName());
    }

    // The one "sendMail" argument, without the files' data.
    QJsonObject sentMessage() const
    {
        // Also proves that sendMail was the only call since the record was last cleared. A failed
        // EXPECT doesn't stop the function, hence the check for an empty list before last().
        EXPECT_EQ(bridge.keys(), std::vector<std::string>{"sendMail"});
        return bridge.calls().isEmpty() ? QJsonObject() : bridge.calls().last().args.at(0).toObject();
    }

    static MailSummary original(Id id)
    {
        MailSummary mail;
        mail.id = std::move(id);
        mail.subject = "Offerte";
        mail.senderName = "Ann";
        mail.senderAddress = "ann@example.org";
        mail.received = Date::fromSecondsSince1970(1700000000);
        return mail;
    }

    // Lists one attachment but two attachment ids, so a test can tell which of the two lists a
    // forward uses.
    static MailDetails originalDetails()
    {
        MailDetails details;
        details.html = "<p>Origineel</p>";
        details.to = {{"Ik", "me@example.org"}};
        details.attachments = {{{"files", "a1"}, "a.pdf", 3, "application/pdf"}};
        details.allAttachmentIds = {{"files", "a1"}, {"files", "a2"}};
        return details;
    }

    // Removes itself and the files in it when the fixture is destroyed.
    QTemporaryDir folder;
};

TEST_F(SendingTest, sendsANewMailAsOneDictionary)
{
    Compose compose = Compose::new_();
    compose.to = "Ann <ann@example.org>, bob@example.org";
    compose.cc = "";
    // The spaces around the address must be gone in the message, and a bare address gets an empty
    // name.
    compose.bcc = " cc@example.org ";
    compose.subject = "Hallo";
    // Every line becomes its own div and the blank line a br, as the expected bodyHtml shows.
    compose.text = "Hoi\n\nDoei";
    compose.files = {file("notes.pdf", 3)};
    bridge.answerJson("sendMail", R"({"draftId": ["drafts", "d1"], "sendJob": ["jobs", "j1"]})");
    const auto sent = run(mail.send(compose, std::nullopt));

    // QJsonObject keeps its keys sorted, which makes this text predictable. "eHh4" is base64 for
    // the three bytes "xxx", and the sender comes from the signed-in account rather than from the
    // Compose.
    EXPECT_EQ(bridge.shapes(), std::vector<std::string>{
        R"(sendMail [{"bcc":[{"address":"cc@example.org","name":""}],"bodyHtml":"<div>Hoi</div><br><div>Doei</div>","cc":[],)"
        R"("files":[{"data":{"$bytes":"eHh4"},"mimeType":"application/pdf","name":"notes.pdf"}],"forwardAttachments":[],"kind":"new",)"
        R"("sender":"me@example.org","senderName":"Ik","subject":"Hallo",)"
        R"("to":[{"address":"ann@example.org","name":"Ann"},{"address":"bob@example.org","name":""}]}])"});
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->draftId, (Id{"drafts", "d1"}));
    EXPECT_EQ(sent->sendJob, (Id{"jobs", "j1"}));
}

TEST_F(SendingTest, answeredMailsDecideKindOriginalAndForwardedAttachments)
{
    // A mail from the other mailbox has no counterpart that the bridge could refer to, so
    // answering it goes out as "new", without an original and without forwarded attachments.
    const Id icloudId = ICloudMail::mailId("me@icloud.com", "INBOX", 7);
    const struct {
        const char *name;
        Compose::Kind kind;
        Id original;
        const char *expectedKind;
        // No value means that the "original" key must be absent, not null or empty.
        std::optional<std::string> expectedOriginal;
        std::string forwardAttachments;
    } cases[] = {
        {"reply", Compose::Kind::reply, {"mails", "m1"}, "reply", R"(["mails","m1"])", "[]"},
        {"reply all", Compose::Kind::replyAll, {"mails", "m1"}, "reply", R"(["mails","m1"])", "[]"},
        {"forward", Compose::Kind::forward, {"mails", "m1"}, "forward", R"(["mails","m1"])", R"([["files","a1"],["files","a2"]])"},
        {"reply to icloud", Compose::Kind::reply, icloudId, "new", std::nullopt, "[]"},
        {"forward of icloud", Compose::Kind::forward, icloudId, "new", std::nullopt, "[]"},
    };
    for (const auto &c : cases) {
        bridge.forget();
        Compose compose(c.kind, original(c.original), originalDetails(), {"me@example.org"});
        if (c.kind == Compose::Kind::forward)
            compose.to = "bob@example.org";
        run(mail.send(compose, std::nullopt));
        const QJsonObject message = sentMessage();
        EXPECT_EQ(message.value("kind").toString(), c.expectedKind) << c.name;
        EXPECT_EQ(message.contains("original") ? std::optional(compactJson(message.value("original"))) : std::nullopt, c.expectedOriginal) << c.name;
        // Only a forward carries ids along: both a1 and a2, although the details list just a1 as
        // an attachment.
        EXPECT_EQ(compactJson(message.value("forwardAttachments")), c.forwardAttachments) << c.name;
        EXPECT_FALSE(message.contains("sendAt")) << c.name;
        const QString body = message.value("bodyHtml").toString();
        EXPECT_TRUE(body.contains("<p>Origineel</p>")) << c.name;
        if (c.kind == Compose::Kind::forward) {
            EXPECT_TRUE(body.contains("---------- Doorgestuurd bericht ----------")) << c.name;
        } else {
            EXPECT_TRUE(body.contains("<blockquote class=\"tutanota_quote\">")) << c.name;
            EXPECT_EQ(compactJson(message.value("to")), R"([{"address":"ann@example.org","name":"Ann"}])") << c.name;
        }
    }
}

TEST_F(SendingTest, sendLaterCarriesTheTimeInMilliseconds)
{
    Compose compose = Compose::new_();
    compose.to = "ann@example.org";
    // The odd 250 ms would be lost if the time were cut to whole seconds. The tolerance of 0.01
    // allows for floating-point rounding only.
    run(mail.send(compose, Date::fromMillisecondsSince1970(1700000000250)));
    const QJsonValue sendAt = sentMessage().value("sendAt");
    ASSERT_TRUE(sendAt.isDouble());
    EXPECT_NEAR(sendAt.toDouble(), 1700000000250.0, 0.01);
}

TEST_F(SendingTest, theAnswerDecidesWhetherTheSendCanBeUndone)
{
    // A complete draftId is the minimum for a SentMail. A missing or one-part sendJob merely
    // leaves that field empty, while a bad draftId gives no SentMail at all; in neither case does
    // the send fail.
    const struct {
        const char *answer;
        std::optional<SentMail> sent;
    } cases[] = {
        {R"({"draftId": ["d", "1"], "sendJob": ["j", "1"]})", SentMail{{"d", "1"}, Id{"j", "1"}}},
        {R"({"draftId": ["d", "1"]})", SentMail{{"d", "1"}, std::nullopt}},
        {R"({"draftId": ["d", "1"], "sendJob": ["j"]})", SentMail{{"d", "1"}, std::nullopt}},
        {R"({"draftId": ["d"], "sendJob": ["j", "1"]})", std::nullopt},
        {R"({"sendJob": ["j", "1"]})", std::nullopt},
        {"null", std::nullopt},
        {R"("sent")", std::nullopt},
    };
    Compose compose = Compose::new_();
    for (const auto &c : cases) {
        bridge.answerJson("sendMail", c.answer);
        const auto sent = run(mail.send(compose, std::nullopt));
        // Fatal, because the lines below read both optionals and would be undefined if only one
        // held a value.
        ASSERT_EQ(sent.has_value(), c.sent.has_value()) << c.answer;
        if (sent) {
            EXPECT_EQ(sent->draftId, c.sent->draftId) << c.answer;
            EXPECT_EQ(sent->sendJob, c.sent->sendJob) << c.answer;
        }
    }
}

TEST_F(SendingTest, checksComeBeforeAnythingIsSent)
{
    // One bad address in any of the three fields refuses the whole mail. "ann@example" has no dot
    // in its domain, and a comma inside a quoted name is refused too.
    const struct {
        const char *to, *cc, *bcc;
        const char *failure;
    } cases[] = {
        {"ann@example.org", "", "not an address", "Een van de adressen klopt niet"},
        {"ann@example", "", "", "Een van de adressen klopt niet"},
        {"ann@example.org", "\"Bob, Jr\" <bob@example.org>", "", "Een van de adressen klopt niet"},
    };
    for (const auto &c : cases) {
        Compose compose = Compose::new_();
        compose.to = c.to;
        compose.cc = c.cc;
        compose.bcc = c.bcc;
        EXPECT_EQ(failure<TutaMail::LoginError>(mail.send(compose, std::nullopt)), c.failure) << c.to << c.cc << c.bcc;
    }
    EXPECT_TRUE(bridge.calls().isEmpty());
    // Logging out drops the own address. Its calls are then forgotten, so that the last check sees
    // only what the send did.
    run(mail.logout(std::nullopt));
    bridge.forget();
    EXPECT_EQ(failure<TutaMail::LoginError>(mail.send(Compose::new_(), std::nullopt)), "Eigen adres onbekend");
    EXPECT_TRUE(bridge.calls().isEmpty());
}

TEST_F(SendingTest, attachedFilesMayHoldTwentyFiveMegabytesTogether)
{
    // 20 and 5 MiB are together exactly 25 × 1024 × 1024 = 26214400 bytes, which is still allowed;
    // the single byte added below goes over the limit.
    Compose compose = Compose::new_();
    compose.files = {file("big.bin", 20 * 1024 * 1024), file("small.bin", 5 * 1024 * 1024)};
    run(mail.send(compose, std::nullopt));
    const QJsonArray files = sentMessage().value("files").toArray();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files.at(0).toObject().value("name").toString(), "big.bin");
    EXPECT_EQ(files.at(0).toObject().value("mimeType").toString(), "application/octet-stream");
    EXPECT_EQ(BridgeValue::bytes(files.at(1).toObject().value("data"))->size(), 5 * 1024 * 1024);

    // Without this the successful send would still be in the record and the check for no calls
    // would fail.
    bridge.forget();
    compose.files.append(file("one-more.txt", 1));
    EXPECT_EQ(failure<TutaMail::LoginError>(mail.send(compose, std::nullopt)), "Bijlagen samen groter dan 25 MB");
    EXPECT_TRUE(bridge.calls().isEmpty());
}

TEST_F(SendingTest, tooLargeFilesAreRefusedBeforeAnUnreadableOneIsRead)
{
    // The sizes alone decide; the unreadable file after the limit is never opened.
    const QUrl unreadable = file("locked.txt", 1);
    QFile(unreadable.toLocalFile()).setPermissions(QFileDevice::Permissions());
    Compose compose = Compose::new_();
    // The first file is over the limit by itself. If the second were opened first, a Files::Error
    // about locked.txt would come instead of the size message.
    compose.files = {file("huge.bin", TutaMail::maxAttachmentBytes + 1), unreadable};
    EXPECT_EQ(failure<TutaMail::LoginError>(mail.send(compose, std::nullopt)), "Bijlagen samen groter dan 25 MB");
}

TEST_F(SendingTest, aFileThatCannotBeReadFailsTheSend)
{
    const QUrl missing = QUrl::fromLocalFile(folder.filePath("missing.pdf"));
    const QUrl notLocal("https://example.org/a.pdf");
    const QUrl aFolder = QUrl::fromLocalFile(folder.path());
    // A file that doesn't exist, an address that isn't local and a folder all end in the same
    // error, which names the last part of the URL.
    for (const QUrl &url : {missing, notLocal, aFolder}) {
        Compose compose = Compose::new_();
        compose.files = {url};
        const std::string text = failure<Files::Error>(mail.send(compose, std::nullopt));
        EXPECT_EQ(text, "Bestand “" + url.fileName().toStdString() + "” kon niet gelezen worden") << url.toString().toStdString();
    }
    EXPECT_TRUE(bridge.calls().isEmpty());
}

TEST_F(SendingTest, undoNeedsASendJob)
{
    // Without a send job the refusal comes before any bridge call. With one, both ids are sent,
    // the draft first.
    EXPECT_EQ(failure<TutaMail::LoginError>(mail.undo(SentMail{{"d", "1"}, std::nullopt})), "Deze mail kan niet meer teruggehaald worden");
    EXPECT_TRUE(bridge.calls().isEmpty());
    run(mail.undo(SentMail{{"d", "1"}, Id{"j", "1"}}));
    EXPECT_EQ(bridge.shapes(), std::vector<std::string>{R"(undoSend [["d","1"],["j","1"]])"});
    // Being too late shows up as an error of the call itself and is passed on unchanged.
    bridge.fail("undoSend", "NotFoundError: already sent");
    EXPECT_EQ(failure<TutaCallError>(mail.undo(SentMail{{"d", "1"}, Id{"j", "1"}})), "undoSend: NotFoundError: already sent");
}

TEST_F(SendingTest, unsubscribesThroughTheWebClient)
{
    // The %20 must stay encoded on its way to the bridge, or the unsubscribe link would no longer
    // be the one in the mail.
    run(mail.unsubscribe(original({"mails", "m1"}), QUrl("https://example.org/u?id=a%20b")));
    EXPECT_EQ(bridge.shapes(), std::vector<std::string>{R"(unsubscribe [["mails","m1"],"https://example.org/u?id=a%20b"])"});
}

} // namespace
