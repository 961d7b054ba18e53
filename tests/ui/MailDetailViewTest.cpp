#include "WindowHarness.h"
#include "support/RunTask.h"
#include "ui/DetailColumn.h"
#include "ui/LooksLikeNewsletterBar.h"
#include "ui/Spinner.h"
#include "ui/body/MailBodyView.h"
#include "ui/body/MailPageSchemeHandler.h"
#include "ui/detail/AttachmentChip.h"
#include "ui/detail/AttachmentStrip.h"
#include "ui/detail/MailDetailView.h"
#include "ui/detail/PrivacyBanner.h"
#include "ui/detail/QuickLookDialog.h"

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// The detail view over the real session: which details count, the banner and its reload, the
// placeholders, the unsubscribe control, the attachments and the preview window.

namespace {

// The body view's pages are served on a scheme of their own, registered before the application.
const bool pageSchemeRegistered = (MailPageSchemeHandler::registerScheme(), true);

MailSummary mail(const QString &element, const QString &subject)
{
    MailSummary m;
    m.id = {QStringLiteral("list"), element};
    m.subject = subject;
    m.senderName = QStringLiteral("Sanne & Co");
    m.senderAddress = QStringLiteral("sanne@voorbeeld.nl");
    m.preview = QStringLiteral("Een korte inleiding");
    return m;
}

MailDetails details(const QString &html)
{
    MailDetails d;
    d.html = html;
    Address to;
    to.name = QStringLiteral("<b>Jan</b>");
    to.address = QStringLiteral("jan@voorbeeld.nl");
    d.to = {to};
    return d;
}

class MailDetailViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pageSchemeRegistered);
        window.start();
        window.harness.signIn();
        ASSERT_TRUE(window.root().mailView());
        // The inbox's first load lands before the test sets its own list.
        ASSERT_TRUE(waitUntil([&] { return !session().listIsStale() && !session().isLoadingList(); }));
        session().setMails({mail(QStringLiteral("a"), QStringLiteral("Eén")), mail(QStringLiteral("b"), QStringLiteral("Twee"))});
        select(QStringLiteral("a"));
        detail = window.root().mailView()->detail()->mailView();
        // Counts the finished pages in place of the session's call.
        detail->bodyView()->setOnShown([this] { ++shown; });
    }

    Session &session() const { return window.session(); }

    void select(const QString &element)
    {
        session().setSelectedMailIDs({Id{QStringLiteral("list"), element}});
        drainEvents();
    }

    void giveDetails(const MailDetails &d, const QString &element)
    {
        session().setDetails(d);
        session().setDetailsFor(Id{QStringLiteral("list"), element});
        drainEvents();
    }

    bool waitShown(int count) { return QTest::qWaitFor([&] { return shown >= count; }, 30000); }

    WindowHarness window;
    MailDetailView *detail = nullptr;
    int shown = 0;
};

TEST_F(MailDetailViewTest, DetailsOfAnotherMailAreNeverShown)
{
    EXPECT_EQ(detail->content(), MailDetailView::Content::loading);
    EXPECT_EQ(detail->subjectLabel()->text(), QStringLiteral("Eén"));
    EXPECT_EQ(detail->senderLabel()->text(), QStringLiteral("Sanne & Co <sanne@voorbeeld.nl>"));
    EXPECT_EQ(detail->senderLabel()->textFormat(), Qt::PlainText);
    giveDetails(details(QStringLiteral("<p>van b</p>")), QStringLiteral("b"));
    EXPECT_EQ(detail->content(), MailDetailView::Content::loading);
    EXPECT_TRUE(detail->toLabel()->isHidden());
    giveDetails(details(QStringLiteral("<p>van a</p>")), QStringLiteral("a"));
    EXPECT_EQ(detail->content(), MailDetailView::Content::body);
    EXPECT_FALSE(detail->toLabel()->isHidden());
    EXPECT_FALSE(detail->toLabel()->text().contains(QStringLiteral("<b>")));
    EXPECT_TRUE(waitShown(1));
}

// A screen reader reads the header's texts themselves; what each is, it gives as the description.
TEST_F(MailDetailViewTest, TheHeaderReadsAsItsTexts)
{
    giveDetails(details(QStringLiteral("<p>van a</p>")), QStringLiteral("a"));
    const struct {
        QLabel *label;
        QString shown;
        QString description;
    } cases[] = {
        {detail->subjectLabel(), QStringLiteral("Eén"), QStringLiteral("Onderwerp")},
        {detail->senderLabel(), QStringLiteral("Sanne & Co <sanne@voorbeeld.nl>"), QStringLiteral("Afzender")},
        {detail->toLabel(), QStringLiteral("Jan"), QStringLiteral("Aan")},
    };
    for (const auto &each : cases) {
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(each.label);
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->text(QAccessible::Name).contains(each.shown)) << read->text(QAccessible::Name).toStdString();
        EXPECT_EQ(read->text(QAccessible::Description), each.description);
    }
}

TEST_F(MailDetailViewTest, LadenReloadsWithRemoteContentForThisMailOnly)
{
    MailDetails d = details(QStringLiteral("<img src=\"https://voorbeeld.nl/p.gif\">"));
    d.hasExternalContent = true;
    d.remoteImages = 1;
    giveDetails(d, QStringLiteral("a"));
    ASSERT_TRUE(waitShown(1));
    PrivacyBanner *banner = detail->privacyBanner();
    ASSERT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->summaryLabel()->text(), QStringLiteral("1 externe afbeelding geblokkeerd"));
    EXPECT_EQ(banner->button()->text(), QStringLiteral("Laden"));
    QTest::mouseClick(banner->button(), Qt::LeftButton);
    EXPECT_TRUE(detail->allowRemoteContent());
    EXPECT_FALSE(banner->isVisible());
    EXPECT_TRUE(waitShown(2));

    select(QStringLiteral("b"));
    giveDetails(d, QStringLiteral("b"));
    EXPECT_FALSE(detail->allowRemoteContent());
    EXPECT_TRUE(banner->isVisible());
    EXPECT_TRUE(waitShown(3));
}

TEST_F(MailDetailViewTest, AfterTheColumnShowedSomethingElseTheMailLoadsAnew)
{
    MailDetails d = details(QStringLiteral("<p>x</p>"));
    d.hasExternalContent = true;
    giveDetails(d, QStringLiteral("a"));
    ASSERT_TRUE(waitShown(1));
    QTest::mouseClick(detail->privacyBanner()->button(), Qt::LeftButton);
    ASSERT_TRUE(waitShown(2));
    session().setSelectedMailIDs({});
    drainEvents();
    select(QStringLiteral("a"));
    // Selected again, the mail is opened again: its details arrive anew.
    giveDetails(d, QStringLiteral("a"));
    EXPECT_FALSE(detail->allowRemoteContent());
    EXPECT_TRUE(detail->privacyBanner()->isVisible());
    EXPECT_TRUE(waitShown(3));
}

TEST_F(MailDetailViewTest, WaitingForTheConnectionShowsTheOfflineTextOrASpinner)
{
    session().setWaitingForConnection(Id{QStringLiteral("list"), QStringLiteral("a")});
    session().setIsOffline(true);
    drainEvents();
    EXPECT_EQ(detail->content(), MailDetailView::Content::waiting);
    EXPECT_TRUE(detail->offlineLabel()->isVisible());
    EXPECT_FALSE(detail->waitingSpinner()->isVisible());
    session().setIsOffline(false);
    drainEvents();
    EXPECT_FALSE(detail->offlineLabel()->isVisible());
    EXPECT_TRUE(detail->waitingSpinner()->isVisible());
    session().setWaitingForConnection(Id{QStringLiteral("list"), QStringLiteral("b")});
    drainEvents();
    EXPECT_EQ(detail->content(), MailDetailView::Content::loading);
}

TEST_F(MailDetailViewTest, TheUnsubscribeControlFollowsThePartsOrder)
{
    struct Case {
        const char *name;
        bool header;
        bool bodyLink;
        bool looksLikeNewsletter;
        bool button;
        bool link;
    } const cases[] = {
        {"both", true, true, true, true, false},
        {"header only", true, false, false, true, false},
        {"body link of a newsletter", false, true, true, false, true},
        {"body link of an ordinary mail", false, true, false, false, false},
        {"none", false, false, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MailDetails d = details(QStringLiteral("<p>x</p>"));
        if (c.header)
            d.unsubscribe = Unsubscribe{Unsubscribe::Kind::post, QUrl(QStringLiteral("https://voorbeeld.nl/af"))};
        if (c.bodyLink)
            d.bodyUnsubscribe = QUrl(QStringLiteral("https://lijst.voorbeeld.nl/af"));
        d.looksLikeNewsletter = c.looksLikeNewsletter;
        giveDetails(d, QStringLiteral("a"));
        EXPECT_EQ(!detail->unsubscribeButton()->isHidden(), c.button);
        EXPECT_EQ(!detail->bodyUnsubscribeLink()->isHidden(), c.link);
        if (c.link) {
            EXPECT_TRUE(detail->bodyUnsubscribeLink()->toolTip().contains(QStringLiteral("lijst.voorbeeld.nl")));
        }
    }
}

TEST_F(MailDetailViewTest, TheNewsletterBarShowsWhereItApplies)
{
    MailDetails d = details(QStringLiteral("<p>x</p>"));
    d.looksLikeNewsletter = true;
    giveDetails(d, QStringLiteral("a"));
    ASSERT_TRUE(MailDetailView::showsNewsletterBar(d, *detail->mail(), session().selectedFolder(), session().feed()));
    LooksLikeNewsletterBar *bar = detail->newsletterBar();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->alwaysButton()->text(), QStringLiteral("Altijd voor Sanne && Co"));
    // Above the privacy banner, in the body's column.
    d.hasExternalContent = true;
    giveDetails(d, QStringLiteral("a"));
    EXPECT_EQ(detail->newsletterBar(), bar);
    EXPECT_LT(bar->geometry().top(), detail->privacyBanner()->geometry().top());

    // The sender asked to stay in the inbox: no bar.
    Feed feed = session().feed();
    feed.keepInInbox.insert(QStringLiteral("sanne@voorbeeld.nl"));
    session().setFeed(feed);
    drainEvents();
    EXPECT_FALSE(detail->newsletterBar());
    feed.keepInInbox.clear();
    session().setFeed(feed);
    drainEvents();
    ASSERT_TRUE(detail->newsletterBar());

    // Another mail gets a bar of its own; one that does not look like a newsletter none.
    select(QStringLiteral("b"));
    giveDetails(d, QStringLiteral("b"));
    ASSERT_TRUE(detail->newsletterBar());
    EXPECT_TRUE(detail->newsletterBar()->isVisible());
    d.looksLikeNewsletter = false;
    giveDetails(d, QStringLiteral("b"));
    EXPECT_FALSE(detail->newsletterBar());
}

TEST_F(MailDetailViewTest, TheNewsletterBarMovesTheMailOnceOrAlwaysForItsSender)
{
    MailDetails d = details(QStringLiteral("<p>x</p>"));
    d.looksLikeNewsletter = true;
    giveDetails(d, QStringLiteral("a"));
    ASSERT_TRUE(detail->newsletterBar());
    QTest::mouseClick(detail->newsletterBar()->moveButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(session().mails().size(), 1);
    EXPECT_EQ(session().mails().first().id, (Id{QStringLiteral("list"), QStringLiteral("b")}));
    ASSERT_TRUE(session().notice());
    EXPECT_EQ(session().notice()->text, QStringLiteral("Naar Nieuwsbrieven"));
    EXPECT_TRUE(session().notice()->canUndo);
    session().undoHeldAction();
    drainEvents();
    ASSERT_EQ(session().mails().size(), 2);

    select(QStringLiteral("a"));
    giveDetails(d, QStringLiteral("a"));
    ASSERT_TRUE(detail->newsletterBar());
    QTest::mouseClick(detail->newsletterBar()->alwaysButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_TRUE(session().feed().alwaysFeed.contains(QStringLiteral("sanne@voorbeeld.nl")));
}

TEST_F(MailDetailViewTest, AttachmentChipsAndAFailedPreview)
{
    MailDetails d = details(QStringLiteral("<p>x</p>"));
    d.attachments = {MailAttachment{{QStringLiteral("att"), QStringLiteral("1")}, QStringLiteral("R&D rapport.pdf"), 1'200'000,
                         QStringLiteral("application/pdf")},
        MailAttachment{{QStringLiteral("att"), QStringLiteral("2")}, QStringLiteral("leeg"), 0, QString()}};
    giveDetails(d, QStringLiteral("a"));
    const QList<AttachmentChip *> chips = detail->attachmentStrip()->chips();
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips.at(0)->shownName(), QStringLiteral("R&D rapport.pdf"));
    EXPECT_EQ(chips.at(0)->shownSize(), QStringLiteral("1,2 MB"));
    EXPECT_EQ(chips.at(1)->shownSize(), QStringLiteral("Nul KB"));
    QTest::mouseClick(chips.at(0), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session().notice().has_value(); }, 5000));
    EXPECT_TRUE(session().notice()->text.startsWith(QStringLiteral("Mislukt: ")));
}

TEST_F(MailDetailViewTest, ThePreviewShowsImagesPdfAndTextAndClosingClearsIt)
{
    QTemporaryDir dir;
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString png = dir.filePath(QStringLiteral("foto.png"));
    ASSERT_TRUE(image.save(png));
    const QString pdf = dir.filePath(QStringLiteral("brief.pdf"));
    {
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("Brief"));
        writer.newPage();
        painter.drawText(100, 100, QStringLiteral("Twee"));
    }
    const QString html = dir.filePath(QStringLiteral("pagina.html"));
    QFile file(html);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<script>alert(1)</script><b>vet</b>");
    file.close();

    QuickLookDialog *preview = window.root().mailView()->detail()->quickLook();
    session().setQuickLook(QUrl::fromLocalFile(png));
    drainEvents();
    ASSERT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->kind(), QuickLookDialog::Kind::image);
    EXPECT_EQ(preview->shownImageSize(), QSize(40, 30));
    session().setQuickLook(QUrl::fromLocalFile(pdf));
    drainEvents();
    EXPECT_EQ(preview->kind(), QuickLookDialog::Kind::pdf);
    EXPECT_EQ(preview->pdfPageCount(), 2);
    session().setQuickLook(QUrl::fromLocalFile(html));
    drainEvents();
    EXPECT_EQ(preview->kind(), QuickLookDialog::Kind::text);
    EXPECT_EQ(preview->shownText(), QStringLiteral("<script>alert(1)</script><b>vet</b>"));

    QTest::keyClick(preview, Qt::Key_Escape);
    drainEvents();
    EXPECT_FALSE(preview->isVisible());
    EXPECT_FALSE(session().quickLook().has_value());
}

} // namespace
