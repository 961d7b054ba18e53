#include "QtPrinters.h"
#include "model/Compose.h"
#include "model/ReplyBody.h"

#include <gtest/gtest.h>

namespace {

const QuoteDateStyle dutch(QLocale(QLocale::Dutch, QLocale::Netherlands), QTimeZone(QByteArrayLiteral("Europe/Amsterdam")));
const QString date = QStringLiteral("7 mrt 2025 14:05");

MailSummary answered(const QString &senderName)
{
    MailSummary mail;
    mail.id = {QStringLiteral("l"), QStringLiteral("e")};
    mail.subject = QStringLiteral("Prijs <netto> & \"bruto\"");
    mail.senderName = senderName;
    mail.senderAddress = QStringLiteral("anna@example.nl");
    mail.received = Date::fromDateTime(QDateTime(QDate(2025, 3, 7), QTime(13, 5), QTimeZone::utc()));
    return mail;
}

MailDetails details()
{
    MailDetails details;
    details.html = QStringLiteral("<p>Origineel &amp; zo</p>");
    details.to = {Address{QStringLiteral("Bob"), QStringLiteral("bob@example.nl")}, Address{QString(), QStringLiteral("carla@example.nl")}};
    return details;
}

Compose composed(Compose::Kind kind, const QString &text, const QString &senderName = QStringLiteral("Anna"),
    const std::optional<MailDetails> &originalDetails = details())
{
    Compose compose(kind, answered(senderName), originalDetails, {});
    compose.text = text;
    return compose;
}

TEST(QuoteDateStyle, DutchDayMonthYearAndTime)
{
    EXPECT_EQ(dutch.format(answered({}).received), date);
    // Summer time moves the wall clock, not the format.
    EXPECT_EQ(dutch.format(Date::fromDateTime(QDateTime(QDate(2025, 7, 1), QTime(6, 0), QTimeZone::utc()))), QStringLiteral("1 jul 2025 08:00"));
}

TEST(ReplyBodyHtml, UserLinesAreEscapedDivsAndEmptyLinesBreaks)
{
    const Compose compose = composed(Compose::Kind::new_, QStringLiteral("Hoi <b> & 'jij'\n\n&amp; \"ok\"\n"));
    EXPECT_EQ(compose.bodyHTML(dutch), QStringLiteral("<div>Hoi &lt;b&gt; &amp; 'jij'</div><br><div>&amp;amp; &quot;ok&quot;</div><br>"));
}

TEST(ReplyBodyHtml, ReplyQuotesTheOriginal)
{
    EXPECT_EQ(composed(Compose::Kind::reply, QString()).bodyHTML(dutch),
        QStringLiteral("<br><br><div class=\"tutanota_quote\">Op ") + date
            + QStringLiteral(" schreef Anna &lt;anna@example.nl&gt;:<br><blockquote class=\"tutanota_quote\"><p>Origineel &amp; zo</p></blockquote></div>"));
    EXPECT_EQ(composed(Compose::Kind::replyAll, QStringLiteral("Ja"), QStringLiteral("Anna \"AJ\" Jansen")).bodyHTML(dutch),
        QStringLiteral("<div>Ja</div><br><div class=\"tutanota_quote\">Op ") + date
            + QStringLiteral(" schreef Anna &quot;AJ&quot; Jansen &lt;anna@example.nl&gt;:<br><blockquote class=\"tutanota_quote\"><p>Origineel &amp; "
                             "zo</p></blockquote></div>"));
    EXPECT_TRUE(composed(Compose::Kind::reply, QStringLiteral("x"), QString()).bodyHTML(dutch).contains(QStringLiteral(" schreef anna@example.nl:<br>")));
}

TEST(ReplyBodyHtml, ForwardWritesTheHeaderBlock)
{
    EXPECT_EQ(composed(Compose::Kind::forward, QStringLiteral("Zie onder")).bodyHTML(dutch),
        QStringLiteral("<div>Zie onder</div><br><div class=\"tutanota_quote\">---------- Doorgestuurd bericht ----------<br>Van: Anna "
                       "&lt;anna@example.nl&gt;<br>Datum: ")
            + date
            + QStringLiteral("<br>Onderwerp: Prijs &lt;netto&gt; &amp; &quot;bruto&quot;<br>Aan: Bob &lt;bob@example.nl&gt;, carla@example.nl<br><br><p>Origineel "
                             "&amp; zo</p></div>"));
    MailDetails noRecipients = details();
    noRecipients.to.clear();
    EXPECT_TRUE(composed(Compose::Kind::forward, QString(), QStringLiteral("Anna"), noRecipients)
                    .bodyHTML(dutch)
                    .endsWith(QStringLiteral("<br>Aan: <br><br><p>Origineel &amp; zo</p></div>")));
}

TEST(ReplyBodyHtml, NoQuoteWithoutOriginalOrForANewMail)
{
    EXPECT_EQ(composed(Compose::Kind::reply, QStringLiteral("a"), QStringLiteral("Anna"), std::nullopt).bodyHTML(dutch), QStringLiteral("<div>a</div>"));
    EXPECT_EQ(composed(Compose::Kind::new_, QStringLiteral("a")).bodyHTML(dutch), QStringLiteral("<div>a</div>"));
}

TEST(ReplyBodyText, ReplyQuotesEveryLine)
{
    const Compose reply = composed(Compose::Kind::reply, QStringLiteral("Prima"), QStringLiteral("Anna \"AJ\""), std::nullopt);
    EXPECT_EQ(ReplyBody::text(reply, QStringLiteral("een\n\ndrie"), dutch),
        QStringLiteral("Prima\n\nOp ") + date + QStringLiteral(" schreef Anna \"AJ\" <anna@example.nl>:\n> een\n> \n> drie"));
    EXPECT_EQ(reply.bodyText(std::nullopt), QStringLiteral("Prima"));
    EXPECT_EQ(composed(Compose::Kind::new_, QStringLiteral("Nieuw")).bodyText(QStringLiteral("oud")), QStringLiteral("Nieuw"));
}

TEST(ReplyBodyText, ForwardHasNoRecipientLine)
{
    EXPECT_EQ(ReplyBody::text(composed(Compose::Kind::forward, QStringLiteral("Kijk")), QStringLiteral("origineel\n> al gequote"), dutch),
        QStringLiteral("Kijk\n\n---------- Doorgestuurd bericht ----------\nVan: Anna <anna@example.nl>\nDatum: ") + date
            + QStringLiteral("\nOnderwerp: Prijs <netto> & \"bruto\"\n\norigineel\n> al gequote"));
}

} // namespace
