#include "FakeBridge.h"
#include "helpers/QtPrinters.h"
#include "icloud/ICloudMail.h"
#include "support/RunTask.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

const Id mailId = ICloudMail::mailId(QStringLiteral("ann"), QStringLiteral("INBOX"), 42);

MIMEMessage::Part part(MIMEHeaders headers, QByteArray body = {}, std::optional<qint64> size = std::nullopt)
{
    return MIMEMessage::Part{std::move(headers), std::move(body), size};
}

// An outline: the HTML shows two images that are not fetched yet; beside them an image the HTML
// does not show, a PDF without a name and an image marked as attachment but shown inline.
MIMEMessage outline()
{
    return MIMEMessage({{"Subject", "Hallo"}, {"From", "Ann <ann@example.com>"}},
                       {part({{"Content-Type", "text/html; charset=utf-8"}},
                             "<img src=\"cid:a@x\"><img src=\"cid:b@x\"><img src=\"cid:c@x\">"),
                        part({{"Content-Type", "image/png"}, {"Content-ID", "<a@x>"}, {"Content-Transfer-Encoding", "base64"}}, {}, 10),
                        part({{"Content-Type", "image/png"}, {"content-id", " <b@x> "}}, {}, 20),
                        part({{"Content-Type", "image/gif"}, {"Content-ID", "<los@x>"}}, {}, 30),
                        part({{"Content-Type", "application/pdf"}, {"Content-Disposition", "attachment"}}, {}, 40),
                        part({{"Content-Type", "image/jpeg"}, {"Content-ID", "<c@x>"}, {"Content-Disposition", "attachment; filename=c.jpg"},
                              {"Content-Transfer-Encoding", "base64"}},
                             "/9j/4AAQ")});
}

} // namespace

TEST(ICloudDetails, SendsTheShownHtmlHeadersAndLoadedImages)
{
    FakeBridge bridge;
    const MailDetails details = runTask(ICloudMail::details(outline(), mailId, bridge));
    EXPECT_EQ(bridge.lastFunction, u"sanitizeMail");
    ASSERT_EQ(bridge.lastArguments.size(), 3);
    EXPECT_TRUE(bridge.lastArguments[0].toString().startsWith(u"<img src=\"cid:a@x\">"));
    EXPECT_EQ(bridge.lastArguments[1].toString(), u"Subject: Hallo\nFrom: Ann <ann@example.com>");
    const QJsonArray expectedImages{QJsonObject{{"cid", "c@x"}, {"mimeType", "image/jpeg"}, {"base64", "/9j/4AAQ"}}};
    EXPECT_EQ(bridge.images(), expectedImages); // only the one whose body is loaded
    EXPECT_EQ(details.imagesPending, std::optional<bool>(true));
    EXPECT_EQ(details.html, u"<p>schoon</p>");
}

TEST(ICloudDetails, ListsAttachmentsButNeverShownImages)
{
    FakeBridge bridge;
    const MailDetails details = runTask(ICloudMail::details(outline(), mailId, bridge));
    const QList<MailAttachment> expected{
        {{"icloud:ann/INBOX/42", "3"}, "bijlage", 30, "image/gif"},
        {{"icloud:ann/INBOX/42", "4"}, "bijlage", 40, "application/pdf"},
    };
    EXPECT_EQ(details.attachments, expected);
    EXPECT_EQ(details.allAttachmentIds, QList<Id>({expected[0].id, expected[1].id}));
    EXPECT_EQ(ICloudMail::attachmentRef(expected[1].id), (ICloudMail::AttachmentRef{mailId, 4}));
}

TEST(ICloudDetails, MessageWithoutImagesOrAddressHeaders)
{
    FakeBridge bridge;
    bridge.answer = std::nullopt; // the shim gave nothing at all
    const MIMEMessage plain({{"Date", "geen datum"}}, {part({{"Content-Type", "text/plain"}}, "Hoi")});
    const MailDetails details = runTask(ICloudMail::details(plain, mailId, bridge));
    EXPECT_EQ(details.imagesPending, std::nullopt);
    EXPECT_EQ(details.sent, std::nullopt);
    EXPECT_TRUE(details.to.isEmpty() && details.cc.isEmpty() && details.replyTo.isEmpty());
    EXPECT_EQ(details.html, u"");
    EXPECT_EQ(details.trackers + details.remoteImages + details.cleanedLinks, 0);
    EXPECT_TRUE(bridge.images().isEmpty());
}

TEST(ICloudDetails, ReadsTheSanitizerAnswerKeyByKey)
{
    struct Case {
        const char *name;
        QJsonObject answer;
        std::function<void(const MailDetails &)> check;
    };
    const QList<Case> cases{
        {"all keys",
         QJsonObject{{"html", "<p>x</p>"}, {"hasExternalContent", true}, {"remoteImages", 3}, {"trackers", 2}, {"cleanedLinks", 1},
                     {"unsubscribe", QJsonObject{{"type", "post"}, {"url", "https://example.com/u"}}}, {"htmlWithoutTrackers", "<p>y</p>"},
                     {"looksLikeNewsletter", true}, {"bodyUnsubscribe", "http://example.com/weg"}},
         [](const MailDetails &d) {
             EXPECT_EQ(d.html, u"<p>x</p>");
             EXPECT_TRUE(d.hasExternalContent);
             EXPECT_EQ(d.remoteImages, 3);
             EXPECT_EQ(d.trackers, 2);
             EXPECT_EQ(d.cleanedLinks, 1);
             EXPECT_EQ(d.unsubscribe, (Unsubscribe{Unsubscribe::Kind::post, QUrl("https://example.com/u")}));
             EXPECT_EQ(d.htmlWithoutTrackers, u"<p>y</p>"_qs);
             EXPECT_TRUE(d.looksLikeNewsletter);
             EXPECT_EQ(d.bodyUnsubscribe, QUrl("http://example.com/weg"));
         }},
        {"wrong types give the defaults",
         QJsonObject{{"html", 5}, {"hasExternalContent", "ja"}, {"trackers", "2"}, {"htmlWithoutTrackers", false}, {"looksLikeNewsletter", 1},
                     {"bodyUnsubscribe", "ftp://example.com"}, {"unsubscribe", QJsonObject{{"type", "mailto"}, {"url", "https://example.com"}}}},
         [](const MailDetails &d) {
             EXPECT_EQ(d.html, u"");
             EXPECT_FALSE(d.hasExternalContent);
             EXPECT_EQ(d.trackers, 0);
             EXPECT_EQ(d.htmlWithoutTrackers, std::nullopt);
             EXPECT_FALSE(d.looksLikeNewsletter);
             EXPECT_EQ(d.bodyUnsubscribe, std::nullopt);
             EXPECT_EQ(d.unsubscribe, std::nullopt);
         }},
        {"a mailto unsubscribe",
         QJsonObject{{"unsubscribe", QJsonObject{{"type", "mailto"}, {"url", "mailto:weg@example.com"}}}},
         [](const MailDetails &d) { EXPECT_EQ(d.unsubscribe, (Unsubscribe{Unsubscribe::Kind::mailto, QUrl("mailto:weg@example.com")})); }},
    };
    const MIMEMessage message({{"To", "Bob <bob@example.com>, cor@example.com"}, {"Date", "Mon, 21 Dec 2026 08:00:00 +0100"}},
                              {part({{"Content-Type", "text/html"}}, "<p>Hoi</p>")});
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FakeBridge bridge;
        bridge.answer = testCase.answer;
        const MailDetails details = runTask(ICloudMail::details(message, mailId, bridge));
        testCase.check(details);
        EXPECT_EQ(details.to.size(), 2);
        EXPECT_TRUE(details.sent);
    }
}

TEST(ICloudDetails, BridgeFailureReachesTheCaller)
{
    class FailingBridge : public FakeBridge {
        QCoro::Task<std::optional<QJsonValue>> shim(QString function, QJsonArray) override
        {
            throw TutaCallError(function + QStringLiteral(": kapot"));
            co_return std::nullopt;
        }
    } bridge;
    try {
        runTask(ICloudMail::details(outline(), mailId, bridge));
        ADD_FAILURE();
    } catch (const TutaCallError &error) {
        EXPECT_EQ(error.description(), u"sanitizeMail: kapot");
    }
}
