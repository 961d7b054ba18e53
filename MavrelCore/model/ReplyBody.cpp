#include "model/ReplyBody.h"

#include "model/Compose.h"

#include <QStringList>

namespace ReplyBody {

namespace {

QString userPart(const QString &text)
{
    QString html;
    for (const QString &line : text.split(QLatin1Char('\n')))
        html += line.isEmpty() ? QStringLiteral("<br>") : QStringLiteral("<div>") + escaped(line) + QStringLiteral("</div>");
    return html;
}

QString senderLine(const MailSummary &original)
{
    return Address{original.senderName, original.senderAddress}.display();
}

QString displayList(const QList<Address> &addresses)
{
    QStringList written;
    for (const Address &address : addresses)
        written.append(address.display());
    return written.join(QStringLiteral(", "));
}

QString quoted(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line.prepend(QStringLiteral("> "));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString html(const Compose &compose, const std::optional<MailDetails> &originalDetails, const QuoteDateStyle &dateFormat)
{
    const QString user = userPart(compose.text);
    const auto &original = compose.original();
    if (!original || !originalDetails || compose.kind() == Compose::Kind::new_)
        return user;
    const QString date = dateFormat.format(original->received);
    const QString sender = escaped(senderLine(*original));
    if (compose.kind() == Compose::Kind::forward) {
        return user + QStringLiteral("<br><div class=\"tutanota_quote\">") + QStringLiteral("---------- Doorgestuurd bericht ----------<br>Van: ")
            + sender + QStringLiteral("<br>Datum: ") + date + QStringLiteral("<br>Onderwerp: ") + escaped(original->subject)
            + QStringLiteral("<br>Aan: ") + escaped(displayList(originalDetails->to)) + QStringLiteral("<br>") + QStringLiteral("<br>")
            + originalDetails->html + QStringLiteral("</div>");
    }
    return user + QStringLiteral("<br><div class=\"tutanota_quote\">Op ") + date + QStringLiteral(" schreef ") + sender
        + QStringLiteral(":<br><blockquote class=\"tutanota_quote\">") + originalDetails->html + QStringLiteral("</blockquote></div>");
}

QString text(const Compose &compose, const std::optional<QString> &originalText, const QuoteDateStyle &dateFormat)
{
    const auto &original = compose.original();
    if (!original || !originalText || compose.kind() == Compose::Kind::new_)
        return compose.text;
    const QString date = dateFormat.format(original->received);
    const QString sender = senderLine(*original);
    if (compose.kind() == Compose::Kind::forward) {
        return compose.text + QStringLiteral("\n\n---------- Doorgestuurd bericht ----------\nVan: ") + sender + QStringLiteral("\nDatum: ") + date
            + QStringLiteral("\nOnderwerp: ") + original->subject + QStringLiteral("\n\n") + *originalText;
    }
    return compose.text + QStringLiteral("\n\nOp ") + date + QStringLiteral(" schreef ") + sender + QStringLiteral(":\n") + quoted(*originalText);
}

QString escaped(const QString &text)
{
    QString result = text;
    result.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"))
        .replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return result;
}

} // namespace ReplyBody
