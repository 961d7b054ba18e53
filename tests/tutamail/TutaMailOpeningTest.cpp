/*
 * Exercises what happens after a mail is opened: fetching its details, completing the images that
 * were held back, reading its message info and loading attachments. The tests give the bridge a
 * JSON answer or an error for a call key, run the operation to its end, and compare the decoded
 * result with what was sent. Call shapes are compared as compact JSON text, so argument order and
 * value types count as well. Answers of the wrong shape lead to a LoginError, to a second fetch or
 * to empty fields, depending on the operation, while an error from the bridge stays a
 * TutaCallError.
 */
#include "TutaMailFixture.h"

#include "support/LogCapture.h"

namespace {

using OpeningTest = TutaMailTest;

// Only the id is filled in, since the calls tested here send nothing else of the summary.
MailSummary summary(Id id)
{
    MailSummary mail;
    mail.id = std::move(id);
    return mail;
}

TEST_F(OpeningTest, detailsAskTheShimAndDecodeTheAnswer)
{
    bridge.answerJson("mailDetails", R"({"html": "<p>Hoi</p>", "imagesPending": true})");
    const MailDetails details = run(mail.details(summary({"l", "m"}), false));
    EXPECT_EQ(bridge.shapes(), std::vector<std::string>{R"(mailDetails [["l","m"],false])"});
    EXPECT_EQ(details.html, "<p>Hoi</p>");
    EXPECT_EQ(details.imagesPending, true);

    // An object without html is still a readable mail with an empty body; only answers that are no
    // object at all fail, as the next test shows.
    bridge.answerJson("mailDetails", "{}");
    EXPECT_EQ(run(mail.details(summary({"l", "m"}), true)).html, "");
    EXPECT_EQ(bridge.calls().last().shape(), R"(mailDetails [["l","m"],true])");
}

TEST_F(OpeningTest, unreadableDetailsFail)
{
    // All three are valid JSON but no object, so there are no fields to read. The bare string
    // matters: it must not be taken for the html itself.
    for (const char *answer : {"null", "[]", R"("<p>Hoi</p>")"}) {
        bridge.answerJson("mailDetails", answer);
        EXPECT_EQ(failure<TutaMail::LoginError>(mail.details(summary({"l", "m"}), false)), "Mail kon niet gelezen worden") << answer;
    }
    bridge.fail("mailDetails", "NotFoundError: gone");
    EXPECT_EQ(failure<TutaCallError>(mail.details(summary({"l", "m"}), false)), "mailDetails: NotFoundError: gone");
}

TEST_F(OpeningTest, logsTheWebClientsTimingsSortedAndTruncated)
{
    LogCapture log;
    // The answer lists worker, sanitize, load, but the log is sorted by name. 12.7 is cut to 12
    // rather than rounded to 13, and the text "slow" counts as 0.
    bridge.answerJson("mailDetails", R"({"timings": {"worker": 12.7, "sanitize": 3, "load": "slow"}})");
    run(mail.details(summary({"l", "m"}), false));
    EXPECT_TRUE(log.contains("nl.quorvale.mavrel.tuta", "mail details ms: load=0 sanitize=3 worker=12"));

    // 1e300 is a number but fits no integer type, and converting such a double is undefined in
    // C++, so it has to come out as 0.
    bridge.answerJson("mailDetails", R"({"timings": {"huge": 1e300}})");
    run(mail.details(summary({"l", "m"}), false));
    EXPECT_TRUE(log.contains("nl.quorvale.mavrel.tuta", "mail details ms: huge=0"));
}

TEST_F(OpeningTest, imagesAreFetchedOnlyWhilePending)
{
    MailDetails shown;
    shown.html = "<p>zonder</p>";
    shown.htmlWithoutTrackers = "<p>schoon</p>";
    // False and unset both mean there is nothing left to fetch: the shown details come back as
    // they are, without a bridge call.
    for (const std::optional<bool> pending : {std::optional<bool>(false), std::optional<bool>()}) {
        shown.imagesPending = pending;
        EXPECT_EQ(run(mail.images(shown, summary({"l", "m"}))).html, "<p>zonder</p>");
    }
    EXPECT_TRUE(bridge.calls().isEmpty());

    shown.imagesPending = true;
    // Neither trackers nor htmlWithoutTrackers is in the answer, yet they fare differently: the
    // count of 4 is kept, while the tracker-free html is dropped because it belongs to the
    // replaced body.
    shown.trackers = 4;
    bridge.answerJson("mailImages", R"({"html": "<p>met</p>"})");
    const MailDetails completed = run(mail.images(shown, summary({"l", "m"})));
    EXPECT_EQ(bridge.shapes(), std::vector<std::string>{R"(mailImages [["l","m"]])"});
    EXPECT_EQ(completed.html, "<p>met</p>");
    EXPECT_EQ(completed.htmlWithoutTrackers, std::nullopt);
    EXPECT_EQ(completed.imagesPending, std::nullopt);
    EXPECT_EQ(completed.trackers, 4);
}

TEST_F(OpeningTest, anUnusableImagesAnswerFetchesTheWholeMailAgain)
{
    MailDetails shown;
    shown.imagesPending = true;
    // Null, html of the wrong type and a missing html each make the images answer unusable.
    for (const char *answer : {"null", R"({"html": 5})", R"({"htmlWithoutTrackers": "<p/>"})"}) {
        bridge.forget();
        bridge.answerJson("mailImages", answer);
        bridge.answerJson("mailDetails", R"({"html": "<p>alles</p>"})");
        EXPECT_EQ(run(mail.images(shown, summary({"l", "m"}))).html, "<p>alles</p>") << answer;
        // The fallback passes true as the second argument, unlike the false used when a mail is
        // first opened in the tests above.
        EXPECT_EQ(bridge.shapes(), (std::vector<std::string>{R"(mailImages [["l","m"]])", R"(mailDetails [["l","m"],true])"})) << answer;
    }
}

TEST_F(OpeningTest, readsTheMailsInfo)
{
    // Only a pair of two strings is an id, so ["c"] and 5 are skipped and one set remains.
    bridge.answerJson("mailInfo", R"({"messageId": "<a@b>", "sets": [["a", "b"], ["c"], 5], "mail": {"_id": ["l", "m"]}})");
    const TutaMail::Info info = run(mail.info({"l", "m"}));
    EXPECT_EQ(bridge.shapes(), std::vector<std::string>{R"(mailInfo [["l","m"]])"});
    EXPECT_EQ(info.messageId, "<a@b>");
    EXPECT_EQ(info.sets, QList<Id>{Id({"a", "b"})});
    ASSERT_TRUE(info.mail);
    EXPECT_EQ(info.mail->id, (Id{"l", "m"}));

    // Wrongly typed fields are left empty one by one; unlike unreadable details, they don't make
    // the call fail.
    for (const char *answer : {"null", R"({"messageId": 5, "sets": {"a": 1}, "mail": {"_id": 1}})"}) {
        bridge.answerJson("mailInfo", answer);
        const TutaMail::Info empty = run(mail.info({"l", "m"}));
        EXPECT_EQ(empty.messageId, std::nullopt) << answer;
        EXPECT_TRUE(empty.sets.isEmpty()) << answer;
        EXPECT_EQ(empty.mail, std::nullopt) << answer;
    }
}

TEST_F(OpeningTest, downloadsAttachmentBytes)
{
    const MailAttachment attachment{{"files", "f1"}, "a.pdf", 2, "application/pdf"};
    bridge.answerJson("downloadAttachment", R"({"$bytes": "aGk="})");
    EXPECT_EQ(run(mail.download(attachment)), QByteArray("hi"));
    EXPECT_EQ(bridge.shapes(), std::vector<std::string>{R"(downloadAttachment [["files","f1"]])"});
    bridge.answerJson("downloadAttachment", R"({"$bytes": ""})");
    EXPECT_EQ(run(mail.download(attachment)), QByteArray());
    // "abc" lacks the padding that complete base64 needs; the others have no "$bytes" key, which
    // is what marks binary data in an answer.
    for (const char *answer : {R"({"$bytes": "abc"})", R"("aGk=")", "null", R"({"bytes": "aGk="})"}) {
        bridge.answerJson("downloadAttachment", answer);
        EXPECT_EQ(failure<TutaMail::LoginError>(mail.download(attachment)), "Bijlage kon niet geladen worden") << answer;
    }
}

TEST_F(OpeningTest, preparesAttachmentsIgnoringTheAnswer)
{
    bridge.answerJson("prepareAttachments", R"({"whatever": true})");
    run(mail.prepareAttachments(summary({"l", "m"})));
    EXPECT_EQ(bridge.shapes(), std::vector<std::string>{R"(prepareAttachments [["l","m"]])"});
    // Ignoring the answer doesn't cover errors: a failed call still reaches the caller.
    bridge.fail("prepareAttachments", "ConnectionError: offline");
    EXPECT_EQ(failure<TutaCallError>(mail.prepareAttachments(summary({"l", "m"}))), "prepareAttachments: ConnectionError: offline");
}

} // namespace
