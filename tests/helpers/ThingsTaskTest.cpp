#include "QtPrinters.h"
#include "model/ThingsTask.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

MailSummary mail(const QString &subject, const QString &name)
{
    MailSummary summary;
    summary.subject = subject;
    summary.senderName = name;
    summary.senderAddress = QStringLiteral("anna@example.nl");
    return summary;
}

TEST(ThingsTask, AddsTheMailWithItsLink)
{
    const auto url = ThingsTask::url(mail(QStringLiteral("Offerte & prijs 100%"), QStringLiteral("Anna")), QUrl(QStringLiteral("kelv://mavrel/mail/a/b?m=YWJj")));
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), QStringLiteral("things"));
    EXPECT_TRUE(url->toString().startsWith(QStringLiteral("things:///add?title=")));
    const QUrlQuery query(*url);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], (std::pair{QStringLiteral("title"), QStringLiteral("Offerte & prijs 100%")}));
    EXPECT_EQ(items[1], (std::pair{QStringLiteral("notes"), QStringLiteral("Van: Anna\nkelv://mavrel/mail/a/b?m=YWJj")}));
    EXPECT_EQ(items[2], (std::pair{QStringLiteral("show-quick-entry"), QStringLiteral("true")}));
}

TEST(ThingsTask, FallsBackToTheSenderAddress)
{
    const auto url = ThingsTask::url(mail(QString(), QString()), std::nullopt);
    ASSERT_TRUE(url);
    const QUrlQuery query(*url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("title"), QUrl::FullyDecoded), QStringLiteral("Mail van anna@example.nl"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("notes"), QUrl::FullyDecoded), QStringLiteral("Van: anna@example.nl"));
}

} // namespace
