#include "JsonText.h"

#include "tuta/BridgeValue.h"

#include <gtest/gtest.h>

namespace {

struct DateCase {
    const char *value;
    std::optional<double> secondsSince1970;
};

TEST(BridgeValueTest, readsDatesOnlyFromTheDateForm)
{
    const DateCase cases[] = {
        {R"({"$date": 1500})", 1.5},
        {R"({"$date": 1.5})", 0.0015},
        {R"({"$date": -86400000})", -86400},
        {R"({"$date": "1500"})", std::nullopt},
        {R"({"date": 1500})", std::nullopt},
        {"1500", std::nullopt},
        {"null", std::nullopt},
        {"undefined", std::nullopt},
        {"[1500]", std::nullopt},
    };
    for (const DateCase &c : cases) {
        const auto date = BridgeValue::date(json(c.value));
        ASSERT_EQ(date.has_value(), c.secondsSince1970.has_value()) << c.value;
        if (date) {
            EXPECT_NEAR(date->secondsSince1970(), *c.secondsSince1970, 1e-6) << c.value;
        }
    }
}

TEST(BridgeValueTest, readsBytesOnlyFromStrictBase64)
{
    const struct {
        const char *value;
        std::optional<QByteArray> bytes;
    } cases[] = {
        {R"({"$bytes": ""})", QByteArray()},
        {R"({"$bytes": "aGk="})", QByteArray("hi")},
        {R"({"$bytes": "aGkh"})", QByteArray("hi!")},
        {R"({"$bytes": "+/8="})", QByteArray("\xfb\xff", 2)},
        {R"({"$bytes": "abc"})", std::nullopt},
        {R"({"$bytes": "aGk"})", std::nullopt},
        {R"({"$bytes": "aG=k"})", std::nullopt},
        {R"({"$bytes": "a==="})", std::nullopt},
        {R"({"$bytes": "aG k"})", std::nullopt},
        {R"({"$bytes": "aGk=\n"})", std::nullopt},
        {R"({"$bytes": "-_8="})", std::nullopt},
        {R"({"$bytes": "aGé="})", std::nullopt},
        {R"({"$bytes": 5})", std::nullopt},
        {R"("aGk=")", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BridgeValue::bytes(json(c.value)), c.bytes) << c.value;
}

TEST(BridgeValueTest, writtenBytesReadBack)
{
    const QByteArray data("\x00\x01 binary \xff", 11);
    EXPECT_EQ(compactJson(BridgeValue::bytesValue(data)), R"({"$bytes":"AAEgYmluYXJ5IP8="})");
    EXPECT_EQ(BridgeValue::bytes(BridgeValue::bytesValue(data)), data);
}

TEST(BridgeValueTest, readsBooleansLoosely)
{
    const struct {
        const char *value;
        bool expected;
    } cases[] = {
        {R"("1")", true}, {R"("true")", true}, {R"("TrUe")", true}, {"true", true}, {"1", true}, {"2.5", true},
        {R"("0")", false}, {R"("yes")", false}, {R"("")", false}, {"false", false}, {"0", false}, {"null", false},
        {"undefined", false}, {"[1]", false}, {R"({"a": 1})", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BridgeValue::bool_(json(c.value)), c.expected) << c.value;
}

TEST(BridgeValueTest, namesTheKindOfAValue)
{
    const struct {
        const char *value;
        const char *name;
    } cases[] = {
        {"undefined", "nil"}, {"null", "null"}, {"true", "bool"}, {"0", "number"}, {"1.5", "number"},
        {R"("1")", "string"}, {"[]", "other"}, {"{}", "other"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BridgeValue::typeName(json(c.value)), QString::fromLatin1(c.name)) << c.value;
}

TEST(BridgeValueTest, anIdIsExactlyTwoTexts)
{
    const struct {
        const char *value;
        std::optional<Id> id;
    } cases[] = {
        {R"(["list", "element"])", Id{"list", "element"}},
        {R"(["", ""])", Id{"", ""}},
        {R"(["list"])", std::nullopt},
        {R"(["a", "b", "c"])", std::nullopt},
        {R"(["a", 1])", std::nullopt},
        {R"([null, "b"])", std::nullopt},
        {R"("a,b")", std::nullopt},
        {"{}", std::nullopt},
        {"undefined", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BridgeValue::idPair(json(c.value)), c.id) << c.value;
    EXPECT_EQ(BridgeValue::idList(json(R"([["a", "b"], ["c"], 5, ["d", "e"]])")), (QList<Id>{{"a", "b"}, {"d", "e"}}));
    EXPECT_TRUE(BridgeValue::idList(json(R"({"a": ["a", "b"]})")).isEmpty());
}

TEST(BridgeValueTest, readsAddresses)
{
    EXPECT_EQ(BridgeValue::address(json(R"({"name": "Ann", "address": "ann@example.org"})")),
        (Address{"Ann", "ann@example.org"}));
    EXPECT_EQ(BridgeValue::address(json(R"({"name": 5, "address": "ann@example.org"})")), (Address{"", "ann@example.org"}));
    EXPECT_EQ(BridgeValue::address(json(R"({"name": "Ann"})")), std::nullopt);
    EXPECT_EQ(BridgeValue::address(json(R"({"address": ["ann@example.org"]})")), std::nullopt);
    EXPECT_EQ(BridgeValue::address(json(R"("ann@example.org")")), std::nullopt);
}

TEST(BridgeValueTest, readsAttachmentsWithDefaults)
{
    const struct {
        const char *value;
        std::optional<MailAttachment> attachment;
    } cases[] = {
        {R"({"id": ["l", "e"], "name": "a.pdf", "size": 1234, "mimeType": "application/pdf"})",
            MailAttachment{{"l", "e"}, "a.pdf", 1234, "application/pdf"}},
        {R"({"id": ["l", "e"]})", MailAttachment{{"l", "e"}, "bijlage", 0, "application/octet-stream"}},
        {R"({"id": ["l", "e"], "size": "1234"})", MailAttachment{{"l", "e"}, "bijlage", 0, "application/octet-stream"}},
        {R"({"id": ["l", "e"], "size": 12.5})", MailAttachment{{"l", "e"}, "bijlage", 0, "application/octet-stream"}},
        {R"({"id": ["l", "e"], "size": 2048.0, "name": null})", MailAttachment{{"l", "e"}, "bijlage", 2048, "application/octet-stream"}},
        {R"({"id": ["l"], "name": "a.pdf"})", std::nullopt},
        {R"({"name": "a.pdf"})", std::nullopt},
        {"[]", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BridgeValue::attachment(json(c.value)), c.attachment) << c.value;
}

TEST(BridgeValueTest, readsUnsubscribeTargetsWhoseSchemeFitsTheKind)
{
    using Kind = Unsubscribe::Kind;
    const struct {
        const char *value;
        std::optional<Kind> kind;
    } cases[] = {
        {R"({"type": "post", "url": "https://example.org/u?id=1"})", Kind::post},
        {R"({"type": "get", "url": "http://example.org/u"})", Kind::get},
        {R"({"type": "post", "url": "HTTPS://example.org/u"})", Kind::post},
        {R"({"type": "mailto", "url": "mailto:leave@example.org?subject=unsubscribe"})", Kind::mailto},
        {R"({"type": "POST", "url": "https://example.org/u"})", std::nullopt},
        {R"({"type": "mailto", "url": "https://example.org/u"})", std::nullopt},
        {R"({"type": "get", "url": "mailto:leave@example.org"})", std::nullopt},
        {R"({"type": "get", "url": "ftp://example.org/u"})", std::nullopt},
        {R"({"type": "get", "url": "example.org/u"})", std::nullopt},
        {R"({"type": "get", "url": "https://exa mple.org/u"})", std::nullopt},
        {R"({"type": "get"})", std::nullopt},
        {R"({"url": "https://example.org/u"})", std::nullopt},
        {R"("https://example.org/u")", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto target = BridgeValue::unsubscribe(json(c.value));
        ASSERT_EQ(target.has_value(), c.kind.has_value()) << c.value;
        if (target) {
            EXPECT_EQ(target->kind, *c.kind) << c.value;
        }
    }
    EXPECT_EQ(BridgeValue::unsubscribe(json(R"({"type": "post", "url": "https://example.org/u?id=1"})"))->url,
        QUrl("https://example.org/u?id=1"));
}

TEST(BridgeValueTest, readsWebLinksOnly)
{
    const struct {
        const char *value;
        bool accepted;
    } cases[] = {
        {R"("https://example.org/leave")", true}, {R"("HTTP://example.org/leave")", true},
        {R"("mailto:a@example.org")", false}, {R"j("javascript:alert(1)")j", false}, {R"("/leave")", false},
        {R"("")", false}, {R"({"url": "https://example.org"})", false}, {"null", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BridgeValue::webURL(json(c.value)).has_value(), c.accepted) << c.value;
}

TEST(BridgeValueTest, readsMailSetsAsFolders)
{
    const auto inbox = BridgeValue::folder(json(R"({"_id": ["sets", "f1"], "name": "", "folderType": "1", "entries": "e1"})"));
    ASSERT_TRUE(inbox);
    EXPECT_EQ(*inbox, (Folder{{"sets", "f1"}, "", Folder::Kind::inbox, "e1", std::nullopt}));

    const auto child = BridgeValue::folder(
        json(R"({"_id": ["sets", "f2"], "name": "Werk", "folderType": "0", "entries": "e2", "parentFolder": ["sets", "f1"]})"));
    ASSERT_TRUE(child);
    EXPECT_EQ(child->parent, (Id{"sets", "f1"}));
    EXPECT_EQ(child->name, "Werk");

    const auto scheduled = BridgeValue::folder(json(R"({"_id": ["sets", "f3"], "folderType": "10", "entries": "e3"})"));
    ASSERT_TRUE(scheduled);
    EXPECT_EQ(scheduled->kind, Folder::Kind::scheduled);
    EXPECT_EQ(scheduled->name, "");

    const char *unreadable[] = {
        R"({"_id": ["sets", "f"], "folderType": "11", "entries": "e"})",
        R"({"_id": ["sets", "f"], "folderType": 1, "entries": "e"})",
        R"({"_id": ["sets", "f"], "entries": "e"})",
        R"({"_id": ["sets", "f"], "folderType": "1"})",
        R"({"_id": ["f"], "folderType": "1", "entries": "e"})",
        R"([])",
    };
    for (const char *value : unreadable)
        EXPECT_EQ(BridgeValue::folder(json(value)), std::nullopt) << value;

    const auto oneParentPart = BridgeValue::folder(json(R"({"_id": ["s", "f"], "folderType": "0", "entries": "e", "parentFolder": ["f1"]})"));
    ASSERT_TRUE(oneParentPart);
    EXPECT_EQ(oneParentPart->parent, std::nullopt);
}

TEST(BridgeValueTest, readsAMailEntity)
{
    const auto mail = BridgeValue::mailSummary(json(R"({
        "_id": ["mails", "m1"], "subject": "Offerte", "sender": {"name": "Ann", "address": "ann@example.org"},
        "receivedDate": {"$date": 1700000000000}, "unread": "1", "listUnsubscribe": true, "replyType": "3",
        "attachments": [["files", "a1"]]})"));
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->id, (Id{"mails", "m1"}));
    EXPECT_EQ(mail->subject, "Offerte");
    EXPECT_EQ(mail->senderName, "Ann");
    EXPECT_EQ(mail->senderAddress, "ann@example.org");
    EXPECT_EQ(mail->received, Date::fromSecondsSince1970(1700000000));
    EXPECT_TRUE(mail->unread);
    EXPECT_TRUE(mail->isNewsletter);
    EXPECT_TRUE(mail->replied);
    EXPECT_TRUE(mail->forwarded);
    EXPECT_TRUE(mail->hasAttachments);
    EXPECT_EQ(mail->preview, std::nullopt);
}

TEST(BridgeValueTest, fillsMissingMailFieldsWithDefaults)
{
    const auto bare = BridgeValue::mailSummary(json(R"({"_id": ["mails", "m1"], "attachments": []})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare, (MailSummary{{"mails", "m1"}, "", "", "", BridgeValue::distantPast}));
    EXPECT_LT(bare->received, Date::fromSecondsSince1970(-62135596800 + 1)); // 1 January of the year 1

    const auto badDate = BridgeValue::mailSummary(json(R"({"_id": ["m", "1"], "receivedDate": 1700000000000, "sender": "ann"})"));
    ASSERT_TRUE(badDate);
    EXPECT_EQ(badDate->received, BridgeValue::distantPast);
    EXPECT_EQ(badDate->senderAddress, "");

    EXPECT_EQ(BridgeValue::mailSummary(json(R"({"_id": ["a", "b", "c"], "subject": "x"})")), std::nullopt);
    EXPECT_EQ(BridgeValue::mailSummary(json(R"({"subject": "x"})")), std::nullopt);
    EXPECT_EQ(BridgeValue::mailSummary(json("null")), std::nullopt);
}

TEST(BridgeValueTest, readsReplyTypeAndUnreadMarks)
{
    const struct {
        const char *fields;
        bool unread, replied, forwarded;
    } cases[] = {
        {R"("replyType": "0", "unread": "0")", false, false, false},
        {R"("replyType": "1", "unread": "TRUE")", true, true, false},
        {R"("replyType": "2", "unread": 1)", true, false, true},
        {R"("replyType": "3", "unread": "ja")", false, true, true},
        {R"("replyType": 3, "unread": null)", false, false, false},
    };
    for (const auto &c : cases) {
        const QByteArray text = QByteArray(R"({"_id": ["m", "1"], )") + c.fields + "}";
        const auto mail = BridgeValue::mailSummary(json(text.constData()));
        ASSERT_TRUE(mail) << c.fields;
        EXPECT_EQ(mail->unread, c.unread) << c.fields;
        EXPECT_EQ(mail->replied, c.replied) << c.fields;
        EXPECT_EQ(mail->forwarded, c.forwarded) << c.fields;
    }
}

TEST(BridgeValueTest, readsFullDetails)
{
    const auto details = BridgeValue::mailDetails(json(R"({
        "html": "<p>Hoi</p>", "hasExternalContent": true, "sentDate": {"$date": 1000},
        "to": [{"name": "Ann", "address": "ann@example.org"}, {"name": "no address"}, "bob@example.org"],
        "cc": [{"address": "cc@example.org"}], "replyTo": [{"name": "R", "address": "r@example.org"}],
        "attachments": [{"id": ["f", "1"], "name": "a.pdf", "size": 10, "mimeType": "application/pdf"}, {"id": ["f"]}],
        "allAttachmentIds": [["f", "1"], ["f", "2"], "f3"],
        "remoteImages": 3, "trackers": 2, "cleanedLinks": 1,
        "unsubscribe": {"type": "post", "url": "https://example.org/u"},
        "htmlWithoutTrackers": "<p>Hoi</p>", "looksLikeNewsletter": true, "bodyUnsubscribe": "https://example.org/b",
        "isDraft": true, "imagesPending": false, "timings": {"worker": 12}})"));
    ASSERT_TRUE(details);
    EXPECT_EQ(details->html, "<p>Hoi</p>");
    EXPECT_TRUE(details->hasExternalContent);
    EXPECT_EQ(details->sent, Date::fromSecondsSince1970(1));
    EXPECT_EQ(details->to, (QList<Address>{{"Ann", "ann@example.org"}}));
    EXPECT_EQ(details->cc, (QList<Address>{{"", "cc@example.org"}}));
    EXPECT_EQ(details->replyTo, (QList<Address>{{"R", "r@example.org"}}));
    EXPECT_EQ(details->attachments, (QList<MailAttachment>{{{"f", "1"}, "a.pdf", 10, "application/pdf"}}));
    EXPECT_EQ(details->allAttachmentIds, (QList<Id>{{"f", "1"}, {"f", "2"}}));
    EXPECT_EQ(details->remoteImages, 3);
    EXPECT_EQ(details->trackers, 2);
    EXPECT_EQ(details->cleanedLinks, 1);
    EXPECT_EQ(details->unsubscribe, (Unsubscribe{Unsubscribe::Kind::post, QUrl("https://example.org/u")}));
    EXPECT_EQ(details->htmlWithoutTrackers, "<p>Hoi</p>");
    EXPECT_TRUE(details->looksLikeNewsletter);
    EXPECT_EQ(details->bodyUnsubscribe, QUrl("https://example.org/b"));
    EXPECT_TRUE(details->isDraft);
    EXPECT_EQ(details->imagesPending, false);
}

TEST(BridgeValueTest, emptyDetailsTakeEveryDefault)
{
    const auto details = BridgeValue::mailDetails(json("{}"));
    ASSERT_TRUE(details);
    EXPECT_EQ(details->html, "");
    EXPECT_FALSE(details->hasExternalContent);
    EXPECT_EQ(details->sent, std::nullopt);
    EXPECT_TRUE(details->to.isEmpty() && details->cc.isEmpty() && details->replyTo.isEmpty());
    EXPECT_TRUE(details->attachments.isEmpty() && details->allAttachmentIds.isEmpty());
    EXPECT_EQ(details->remoteImages + details->trackers + details->cleanedLinks, 0);
    EXPECT_EQ(details->unsubscribe, std::nullopt);
    EXPECT_EQ(details->htmlWithoutTrackers, std::nullopt);
    EXPECT_FALSE(details->looksLikeNewsletter);
    EXPECT_EQ(details->bodyUnsubscribe, std::nullopt);
    EXPECT_EQ(details->preview, std::nullopt);
    EXPECT_FALSE(details->isDraft);
    EXPECT_EQ(details->imagesPending, std::nullopt);
}

TEST(BridgeValueTest, detailFieldsOfTheWrongTypeTakeTheirDefaults)
{
    const auto details = BridgeValue::mailDetails(json(R"({
        "html": 5, "hasExternalContent": "true", "sentDate": 1000, "to": {"address": "a@example.org"},
        "remoteImages": "3", "trackers": 1.5, "unsubscribe": "https://example.org/u", "htmlWithoutTrackers": null,
        "looksLikeNewsletter": 1, "bodyUnsubscribe": "mailto:a@example.org", "preview": 7, "isDraft": "1",
        "imagesPending": "true"})"));
    ASSERT_TRUE(details);
    EXPECT_EQ(details->html, "");
    EXPECT_FALSE(details->hasExternalContent);
    EXPECT_EQ(details->sent, std::nullopt);
    EXPECT_TRUE(details->to.isEmpty());
    EXPECT_EQ(details->remoteImages, 0);
    EXPECT_EQ(details->trackers, 0);
    EXPECT_EQ(details->unsubscribe, std::nullopt);
    EXPECT_EQ(details->htmlWithoutTrackers, std::nullopt);
    EXPECT_FALSE(details->looksLikeNewsletter);
    EXPECT_EQ(details->bodyUnsubscribe, std::nullopt);
    EXPECT_EQ(details->preview, std::nullopt);
    EXPECT_FALSE(details->isDraft);
    EXPECT_EQ(details->imagesPending, std::nullopt);
}

TEST(BridgeValueTest, cleansTheDetailsPreview)
{
    const auto details = BridgeValue::mailDetails(json(R"({"preview": "  Hoi\n> eerder\n\n  daar  "})"));
    ASSERT_TRUE(details);
    EXPECT_EQ(details->preview, "Hoi daar");
    EXPECT_EQ(BridgeValue::mailDetails(json(R"({"preview": ""})"))->preview, "");
}

TEST(BridgeValueTest, detailsMustBeADictionary)
{
    for (const char *value : {"[]", "null", "undefined", R"("<p>Hoi</p>")", "1"})
        EXPECT_EQ(BridgeValue::mailDetails(json(value)).has_value(), false) << value;
}

} // namespace
