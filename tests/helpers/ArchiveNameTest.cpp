/*
 * Checks the names given to saved attachments: the mail's date in a given time zone, the sender,
 * an en dash and the cleaned attachment name. Zone and calendar are arguments, so the outcome does
 * not hang on the machine. The search for a free name asks a predicate whether a path is taken,
 * here answered from a set, so no files are needed on disk.
 */
#include "QtPrinters.h"
#include "model/ArchiveName.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

const QTimeZone amsterdam(QByteArrayLiteral("Europe/Amsterdam"));

MailSummary mailFrom(const QString &name, const QDateTime &received)
{
    MailSummary mail;
    mail.senderName = name;
    mail.senderAddress = QStringLiteral("anna@example.nl");
    mail.received = Date::fromDateTime(received);
    return mail;
}

MailAttachment named(const QString &name)
{
    return MailAttachment{{QStringLiteral("a"), QStringLiteral("1")}, name, 1, QStringLiteral("application/pdf")};
}

TEST(ArchiveName, DateSenderAndSafeName)
{
    // 23:30 UTC is already the next day in Amsterdam.
    const QDateTime lateEvening(QDate(2025, 3, 6), QTime(23, 30), QTimeZone::utc());
    struct Case {
        const char *sender;
        const char *attachment;
        const char *expected;
    };
    // Bad characters become one space each and the ends are trimmed, so ?\r\n leaves three spaces
    // before .pdf. The fallback to the sender's address looks at the raw name: /// is not empty,
    // cleans to nothing and leaves two spaces before the dash.
    const Case cases[] = {
        {"Anna", "offerte.pdf", "2025-03-07 Anna \u2013 offerte.pdf"},
        {"Anna", "a/b:c.pdf", "2025-03-07 Anna \u2013 a b c.pdf"},
        {"Anna", "", "2025-03-07 Anna \u2013 bijlage"},
        {"", "x", "2025-03-07 anna@example.nl \u2013 x"},
        {"///", "x", "2025-03-07  \u2013 x"},
        {"An\"na\t<B>", " r\u00e9|sum\u00e9?\r\n.pdf\u200e ", "2025-03-07 An na  B \u2013 r\u00e9 sum\u00e9   .pdf"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ArchiveName::fileName(named(QString::fromUtf8(c.attachment)), mailFrom(QString::fromUtf8(c.sender), lateEvening), QCalendar(), amsterdam),
            QString::fromUtf8(c.expected))
            << c.attachment;
    }
    EXPECT_EQ(ArchiveName::fileName(named(QStringLiteral("x")), mailFrom(QStringLiteral("A"), lateEvening), QCalendar(), QTimeZone::utc()),
        QStringLiteral("2025-03-06 A \u2013 x"));
}

TEST(ArchiveName, UniqueCountsUpBesideTakenNames)
{
    const QSet<QString> taken{QStringLiteral("/nc/rapport.pdf"), QStringLiteral("/nc/rapport 2.pdf"), QStringLiteral("/nc/notities"),
        QStringLiteral("/nc/map 50%/a.b.txt")};
    // Comparing decoded local paths keeps the percent sign in "map 50%" from mattering.
    const auto exists = [&](const QUrl &url) { return taken.contains(url.toLocalFile()); };
    // Counting starts at 2 and stops at the first free name, so rapport.pdf becomes rapport 3.pdf.
    // The number goes before the last extension, or at the end when there is none.
    const auto unique = [&](const char *path) { return ArchiveName::unique(QUrl::fromLocalFile(QString::fromUtf8(path)), exists).toLocalFile(); };
    EXPECT_EQ(unique("/nc/rapport.pdf"), QStringLiteral("/nc/rapport 3.pdf"));
    EXPECT_EQ(unique("/nc/notities"), QStringLiteral("/nc/notities 2"));
    EXPECT_EQ(unique("/nc/vrij.pdf"), QStringLiteral("/nc/vrij.pdf"));
    EXPECT_EQ(unique("/nc/map 50%/a.b.txt"), QStringLiteral("/nc/map 50%/a.b 2.txt"));
}

} // namespace
