#include "model/Feed.h"
#include "model/Folder.h"
#include "ui/body/ExternalLink.h"
#include "ui/detail/ByteCount.h"
#include "ui/detail/FileIcon.h"
#include "ui/detail/MailDetailView.h"
#include "ui/detail/PrivacyBanner.h"

#include <QColor>
#include <QDesktopServices>
#include <gtest/gtest.h>

// The texts of the detail view that are pure functions of the mail.

namespace {

// Records what would open on the desktop.
class Desktop : public QObject {
    Q_OBJECT
public:
    Desktop()
    {
        for (const QString &scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~Desktop() override
    {
        for (const QString &scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"), QStringLiteral("file"),
        QStringLiteral("smb"), QStringLiteral("x-custom")};
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

TEST(ExternalLinks, OnlyWebAndMailLinksFromAMailReachTheDesktop)
{
    Desktop desktop;
    const std::pair<const char *, bool> cases[] = {
        {"https://lijst.voorbeeld.nl/af", true}, {"HTTP://voorbeeld.nl", true}, {"mailto:af@voorbeeld.nl", true},
        {"file:///etc/passwd", false}, {"smb://server/share", false}, {"x-custom:doe-iets", false}, {"javascript:alert(1)", false},
    };
    for (const auto &[link, opens] : cases) {
        desktop.opened.clear();
        EXPECT_EQ(openExternalLink(QUrl(QString::fromLatin1(link))), opens) << link;
        EXPECT_EQ(desktop.opened.size(), opens ? 1 : 0) << link;
    }
}

QString expectedSummary(qint64 images, qint64 trackers, qint64 cleaned)
{
    const qint64 n = std::max<qint64>(images, 1);
    QString text = n == 1 ? QStringLiteral("1 externe afbeelding geblokkeerd")
                          : QString::number(n) + QStringLiteral(" externe afbeeldingen geblokkeerd");
    if (trackers == 1)
        text += QStringLiteral(", waarvan 1 tracker");
    else if (trackers > 1)
        text += QStringLiteral(", waarvan %1 trackers").arg(trackers);
    if (cleaned == 1)
        text += QStringLiteral(" · 1 link opgeschoond");
    else if (cleaned > 1)
        text += QStringLiteral(" · %1 links opgeschoond").arg(cleaned);
    return text;
}

TEST(PrivacyBannerTexts, SummarySymbolButtonAndTooltipOverEveryCount)
{
    for (qint64 images : {0, 1, 2})
        for (qint64 trackers : {0, 1, 2})
            for (qint64 cleaned : {0, 1, 2}) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(images).arg(trackers).arg(cleaned).toStdString());
                EXPECT_EQ(PrivacyBanner::summary(images, trackers, cleaned), expectedSummary(images, trackers, cleaned));
                EXPECT_EQ(PrivacyBanner::symbol(trackers), trackers ? QStringLiteral("hand.raised.fill") : QStringLiteral("eye.slash"));
                EXPECT_EQ(PrivacyBanner::buttonTitle(trackers),
                    trackers ? QStringLiteral("Toch laden (ook trackers)") : QStringLiteral("Laden"));
                const QString tip = cleaned == 0 ? QString()
                    : cleaned == 1 ? QStringLiteral("Uit 1 link zijn volgcodes (utm_, fbclid, …) gehaald.")
                                   : QStringLiteral("Uit 2 links zijn volgcodes (utm_, fbclid, …) gehaald.");
                EXPECT_EQ(PrivacyBanner::toolTip(cleaned), tip);
            }
    EXPECT_EQ(PrivacyBanner::summary(5, 2, 1), QStringLiteral("5 externe afbeeldingen geblokkeerd, waarvan 2 trackers · 1 link opgeschoond"));
    EXPECT_EQ(PrivacyBanner::summary(12345, 0, 0), QStringLiteral("12345 externe afbeeldingen geblokkeerd"));
}

TEST(ByteCountTexts, FileSizesInPowersOfThousandWithDutchDecimals)
{
    const std::pair<qint64, const char *> cases[] = {
        {0, "Nul KB"}, {1, "1 byte"}, {999, "999 bytes"}, {1000, "1 KB"}, {12'345, "12 KB"}, {999'499, "999 KB"},
        {999'500, "1 MB"}, {1'200'000, "1,2 MB"}, {1'000'000, "1 MB"}, {2'340'000'000, "2,34 GB"}, {5'000'000'000'000, "5 TB"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(ByteCount::file(bytes), QString::fromUtf8(text)) << bytes;
}

TEST(DetailTexts, AddressLinesAreEscapedPieces)
{
    Address a;
    a.name = QStringLiteral("<b>Jan</b> & co");
    a.address = QStringLiteral("jan@voorbeeld.nl");
    Address b;
    b.address = QStringLiteral("piet@voorbeeld.nl");
    const QString line = MailDetailView::addressLine(QStringLiteral("Aan"), {a, b}, QColor(Qt::gray));
    EXPECT_FALSE(line.contains(QStringLiteral("<b>")));
    EXPECT_TRUE(line.contains(a.display().toHtmlEscaped()));
    EXPECT_TRUE(line.endsWith(a.display().toHtmlEscaped() + QStringLiteral(", ") + b.display().toHtmlEscaped()));
    EXPECT_TRUE(line.contains(QStringLiteral("Aan: ")));
}

TEST(DetailTexts, TheNewsletterBarOnlyForAnUnmarkedMailOutsideTheFeedWhoseSenderIsNotKept)
{
    MailDetails looks;
    looks.looksLikeNewsletter = true;
    MailSummary mail;
    mail.senderAddress = QStringLiteral("Nieuws@Voorbeeld.nl");
    Folder inbox;
    inbox.kind = Folder::Kind::inbox;
    Feed feed;
    EXPECT_TRUE(MailDetailView::showsNewsletterBar(looks, mail, inbox, feed));
    EXPECT_TRUE(MailDetailView::showsNewsletterBar(looks, mail, std::nullopt, feed));
    EXPECT_FALSE(MailDetailView::showsNewsletterBar(MailDetails(), mail, inbox, feed));
    MailSummary marked = mail;
    marked.isNewsletter = true;
    EXPECT_FALSE(MailDetailView::showsNewsletterBar(looks, marked, inbox, feed));
    Feed keeping;
    keeping.keepInInbox.insert(QStringLiteral("nieuws@voorbeeld.nl"));
    EXPECT_FALSE(MailDetailView::showsNewsletterBar(looks, mail, inbox, keeping));
}

TEST(DetailTexts, AnEmptyOrUnknownMimeTypeIsGenericData)
{
    EXPECT_EQ(FileIcon::mimeName(QString()), QStringLiteral("application/octet-stream"));
    EXPECT_EQ(FileIcon::mimeName(QStringLiteral("nonsense/made-up")), QStringLiteral("application/octet-stream"));
    EXPECT_EQ(FileIcon::mimeName(QStringLiteral("Application/PDF")), QStringLiteral("application/pdf"));
    EXPECT_FALSE(FileIcon::forMimeType(QString()).isNull());
}

} // namespace

#include "DetailTextsTest.moc"
