#include "model/Address.h"
#include "model/MailDetails.h"
#include "model/MailSummary.h"
#include "support/Json.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

MailSummary sampleSummary()
{
    return MailSummary{{QStringLiteral("lijst"), QStringLiteral("el")}, QStringLiteral("Hallo"), QStringLiteral("Anna"),
        QStringLiteral("anna@example.org"), Date{700000000.123456}, true};
}

QJsonValue parsed(const char *json)
{
    return *Json::parse(json);
}

TEST(Address, DisplaysTheNameWithTheAddressOrTheBareAddress)
{
    EXPECT_EQ((Address{QStringLiteral("Anna"), QStringLiteral("a@b.nl")}.display()), QStringLiteral("Anna <a@b.nl>"));
    EXPECT_EQ((Address{QString(), QStringLiteral("a@b.nl")}.display()), QStringLiteral("a@b.nl"));
    EXPECT_EQ((Address{QStringLiteral("  "), QStringLiteral("a@b.nl")}.display()), QStringLiteral("   <a@b.nl>"));
}

TEST(MailSummary, ReadsSummariesStoredBeforeTheFlagsExisted)
{
    const auto mail = MailSummary::fromJson(
        parsed(R"({"id":["l","e"],"subject":"s","senderName":"","senderAddress":"a@b.nl","received":1.5,"unread":false})"));
    ASSERT_TRUE(mail);
    EXPECT_FALSE(mail->isNewsletter || mail->replied || mail->forwarded || mail->hasAttachments);
    EXPECT_FALSE(mail->preview);
    EXPECT_EQ(mail->sender(), QStringLiteral("a@b.nl"));
    EXPECT_FALSE(MailSummary::fromJson(parsed(R"({"id":["l","e"],"subject":"s","senderName":"","senderAddress":"a","received":1.5})")));
}

TEST(MailSummary, RoundTripsAndWritesNoKeyForAnAbsentPreview)
{
    MailSummary mail = sampleSummary();
    const QJsonObject written = mail.toJson().toObject();
    EXPECT_FALSE(written.contains(QStringLiteral("preview")));
    EXPECT_EQ(written.size(), 10);
    EXPECT_EQ(MailSummary::fromJson(written), mail);
    mail.preview = QStringLiteral("Eerste regel");
    mail.isNewsletter = true;
    EXPECT_EQ(MailSummary::fromJson(*Json::parse(Json::compact(mail.toJson()))), mail);
}

TEST(MailSummary, EqualityAndHashingCoverEveryFieldButIdentityIsTheId)
{
    const MailSummary unread = sampleSummary();
    const MailSummary read = unread.with(false);
    EXPECT_NE(unread, read);
    EXPECT_EQ(unread.id, read.id);
    MailSummary withPreview = unread;
    withPreview.preview = QString();
    EXPECT_NE(withPreview, unread); // an empty preview is not an absent one
    const QSet<MailSummary> set{unread, read, unread.with(true)};
    EXPECT_EQ(set.size(), 2);
}

QJsonObject fullDetails()
{
    MailDetails details;
    details.html = QStringLiteral("<p>Hoi</p>");
    details.sent = Date{1.25};
    details.to = {Address{QStringLiteral("B"), QStringLiteral("b@c.nl")}};
    details.attachments = {MailAttachment{{QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("f.pdf"), 1234, QStringLiteral("application/pdf")}};
    details.allAttachmentIds = {{QStringLiteral("a"), QStringLiteral("b")}};
    details.unsubscribe = Unsubscribe{Unsubscribe::Kind::post, QUrl(QStringLiteral("https://x.nl/u"))};
    details.bodyUnsubscribe = QUrl(QStringLiteral("https://x.nl/afmelden"));
    details.imagesPending = true;
    return details.toJson().toObject();
}

TEST(MailDetails, RoundTripsEveryField)
{
    const QJsonObject written = fullDetails();
    const auto back = MailDetails::fromJson(*Json::parse(Json::compact(written)));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toJson().toObject(), written);
    EXPECT_EQ(back->unsubscribe->kind, Unsubscribe::Kind::post);
    EXPECT_EQ(back->attachments.first().size, 1234);
}

TEST(MailDetails, ReadsStrictlyEveryRequiredField)
{
    const QStringList required = {QStringLiteral("html"), QStringLiteral("hasExternalContent"), QStringLiteral("to"), QStringLiteral("cc"),
        QStringLiteral("replyTo"), QStringLiteral("attachments"), QStringLiteral("allAttachmentIds"), QStringLiteral("remoteImages"),
        QStringLiteral("trackers"), QStringLiteral("cleanedLinks"), QStringLiteral("looksLikeNewsletter"), QStringLiteral("isDraft")};
    for (const QString &key : required) {
        QJsonObject object = fullDetails();
        object.remove(key);
        EXPECT_FALSE(MailDetails::fromJson(object)) << qPrintable(key);
    }
    for (const QString &key : {QStringLiteral("sent"), QStringLiteral("unsubscribe"), QStringLiteral("imagesPending"), QStringLiteral("bodyUnsubscribe")}) {
        QJsonObject object = fullDetails();
        object.remove(key);
        EXPECT_TRUE(MailDetails::fromJson(object)) << qPrintable(key);
    }
    QJsonObject badKind = fullDetails();
    badKind[QStringLiteral("unsubscribe")] = QJsonObject{{QStringLiteral("kind"), QStringLiteral("delete")}, {QStringLiteral("url"), QStringLiteral("https://x.nl")}};
    EXPECT_FALSE(MailDetails::fromJson(badKind));
}

} // namespace
