#include "ListFixtures.h"
#include "ScreenshotFile.h"
#include "ui/MailListView.h"
#include "WindowHarness.h"
#include "support/RunTask.h"
#include "ui/body/MailPageSchemeHandler.h"
#include "ui/MailSheets.h"
#include "ui/Sheet.h"
#include "ui/compose/ComposeView.h"
#include "ui/palette/CommandPalette.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

// Screenshots of each state of the login view and of the main window, for a person to look at.
// They go to the folder named by MAVREL_SCREENSHOTS.

namespace {

using Kind = Session::State::Kind;

// The body view's pages are served on a scheme of their own, registered before the application.
const bool pageSchemeRegistered = (MailPageSchemeHandler::registerScheme(), true);

TEST(Screenshots, LoginViewStates)
{
    WindowHarness window;
    window.start();
    window.window().resize(1000, 680);
    save(window.window(), QStringLiteral("starting"));
    window.waitForLogin();
    save(window.window(), QStringLiteral("login-empty"));

    window.typeLogin(QStringLiteral("naam"), QString());
    save(window.window(), QStringLiteral("login-hint"));

    window.typeLogin(SessionHarness::demoAddress, QStringLiteral("fout"));
    ASSERT_TRUE(waitUntil([&] { return window.session().error().has_value() && window.session().state() == Kind::loggedOut; }));
    save(window.window(), QStringLiteral("login-wrong-password"));

    window.typeLogin(SessionHarness::secondFactorAddress, SessionHarness::demoPassword);
    ASSERT_TRUE(waitUntil([&] { return window.session().state() == Kind::waitingForSecondFactor; }));
    save(window.window(), QStringLiteral("login-second-factor"));
    window.harness.control(QStringLiteral("refuseSecondFactor"));
    ASSERT_TRUE(waitUntil([&] { return window.session().state() == Kind::loggedOut; }));
}

TEST(Screenshots, MainWindow)
{
    WindowHarness window;
    window.start();
    window.window().resize(1100, 700);
    window.waitForLogin();
    window.typeLogin(SessionHarness::demoAddress, SessionHarness::demoPassword);
    ASSERT_TRUE(waitUntil([&] { return window.session().state() == Kind::loggedIn; }));
    Session &session = window.session();
    // The demo mailbox's inbox, laid out as the list loader would show it.
    if (session.folders().isEmpty())
        session.setFolders(runTask(session.mail->folders()));
    const auto folders = session.folders();
    const auto inbox = std::find_if(folders.cbegin(), folders.cend(), [](const Folder &f) { return f.kind == Folder::Kind::inbox; });
    if (inbox != folders.cend()) {
        session.selectFolder(*inbox);
        const auto mails = runTask(session.mail->mails(*inbox, 50));
        session.setMails(mails);
        if (!mails.isEmpty())
            session.setSelectedMailIDs({mails.first().id});
    }
    save(window.window(), QStringLiteral("main-window"));

    session.setNotice(Session::Notice{QUuid::createUuid(), QStringLiteral("2 berichten verplaatst naar Archief"), true});
    QTest::qWait(300);
    save(window.window(), QStringLiteral("main-window-notice"));

    session.setSelectedMailIDs({});
    session.setConfirmFinalDelete(true);
    QTest::qWait(300);
    auto *question = window.window().findChild<QMessageBox *>();
    ASSERT_TRUE(question);
    save(*question, QStringLiteral("final-delete"));
}

TEST(Screenshots, ListBesideTwoSectionSidebar)
{
    WindowHarness window;
    window.start();
    window.window().resize(1200, 720);
    window.harness.signIn();
    Session &session = window.session();
    ASSERT_TRUE(waitUntil([&] { return session.state() == Kind::loggedIn && !session.folders().isEmpty(); }));
    const QString user = QStringLiteral("jan@icloud.com");
    ListFixtures::addICloudAccount(session, user);
    auto errors = session.icloudErrors();
    errors.insert(user, QStringLiteral("Geen verbinding met iCloud: verbinding geweigerd"));
    session.setICloudErrors(errors);
    session.selectFolder(Folder::unifiedInbox());
    // The loads of the unified inbox end (the iCloud part fails) before the rows are laid in.
    ASSERT_TRUE(waitUntil([&] { return !session.isLoadingList(); }));
    QTest::qWait(500);
    ASSERT_TRUE(waitUntil([&] { return !session.isLoadingList(); }));

    using namespace ListFixtures;
    MailSummary unread = mail(QStringLiteral("1"), QStringLiteral("Anna de Vries"), QStringLiteral("Planning voor volgende week"), true, 5);
    unread.replied = true;
    MailSummary attachment = icloudMail(user, 7, QStringLiteral("Bas Jansen"), QStringLiteral("Offerte in de bijlage"), true, 60);
    attachment.hasAttachments = true;
    MailSummary read = mail(QStringLiteral("2"), QStringLiteral("Carla Smit"), QStringLiteral("Re: Verjaardag"), false, 60 * 26);
    read.forwarded = true;
    MailSummary snoozed = icloudMail(user, 8, QStringLiteral("Dirk Bakker"), QStringLiteral("Herinnering: tandarts"), false, 60 * 24 * 3);
    MailSummary empty = mail(QStringLiteral("3"), QString(), QString(), false, 60 * 24 * 9);
    empty.senderAddress = QStringLiteral("nieuws@winkel.nl");
    empty.preview.reset();
    auto snoozes = session.snoozes();
    snoozes.snooze(snoozed.id, Date::now().addingSeconds(3 * 86400));
    session.setSnoozes(snoozes);
    session.setListError(std::nullopt);
    session.setMails({unread, attachment, read, snoozed, empty});
    session.setSelectedMailIDs({read.id});
    auto unreadCounts = session.icloudUnread();
    unreadCounts.insert(ICloudMail::folderId(user, QStringLiteral("INBOX")).join(QLatin1Char('/')), 1);
    unreadCounts.insert(ICloudMail::folderId(user, QStringLiteral("Junk")).join(QLatin1Char('/')), 4);
    session.setICloudUnread(unreadCounts);
    auto tutaCounts = session.unread();
    for (const Folder &folder : session.folders())
        if (folder.kind == Folder::Kind::inbox || folder.kind == Folder::Kind::trash)
            tutaCounts.insert(folder.id.value(1), 12);
    session.setUnreadCounters(tutaCounts);
    window.root().mailView()->list()->setFocus();
    save(window.window(), QStringLiteral("list-and-sidebar"));
}

// The detail column: a newsletter with blocked images, recipients and attachments; the loading
// and waiting placeholders; a failure.
TEST(Screenshots, MailDetail)
{
    ASSERT_TRUE(pageSchemeRegistered);
    WindowHarness window;
    window.start();
    window.window().resize(1200, 760);
    window.waitForLogin();
    window.typeLogin(SessionHarness::demoAddress, SessionHarness::demoPassword);
    ASSERT_TRUE(waitUntil([&] { return window.session().state() == Kind::loggedIn; }));
    Session &session = window.session();
    // A mail of the demo inbox, so the session's own reloads keep it listed and selected.
    ASSERT_TRUE(waitUntil([&] { return !session.folders().isEmpty(); }, std::chrono::seconds(30)));
    const auto folders = session.folders();
    const auto inbox = std::find_if(folders.cbegin(), folders.cend(), [](const Folder &f) { return f.kind == Folder::Kind::inbox; });
    ASSERT_NE(inbox, folders.cend());
    session.selectFolder(*inbox);
    ASSERT_TRUE(waitUntil([&] { return !session.mails().isEmpty() && !session.listIsStale() && !session.isLoadingList(); },
        std::chrono::seconds(30)));
    const MailSummary mail = session.mails().first();
    session.setSelectedMailIDs({mail.id});
    save(window.window(), QStringLiteral("detail-loading"));

    session.setWaitingForConnection(mail.id);
    session.setIsOffline(true);
    save(window.window(), QStringLiteral("detail-waiting-offline"));
    session.setWaitingForConnection(std::nullopt);
    session.setIsOffline(false);

    MailDetails details;
    details.html = QStringLiteral(
        "<h2 style=\"color:#1a5e3a\">Fietsroutes van de week</h2><p>Beste lezer,</p>"
        "<p>Deze week nemen we je mee over de <b>Veluwe</b> in herfstkleuren.</p>"
        "<img src=\"https://fietsroutes.example/banner.jpg\" width=480 height=160 alt=\"banner\">"
        "<blockquote>Vorige week schreven we over de IJssel.</blockquote>"
        "<p><a href=\"https://fietsroutes.example/routes\">Bekijk alle routes</a></p>");
    details.hasExternalContent = true;
    details.remoteImages = 5;
    details.trackers = 2;
    details.cleanedLinks = 1;
    details.looksLikeNewsletter = true;
    details.unsubscribe = Unsubscribe{Unsubscribe::Kind::post, QUrl(QStringLiteral("https://fietsroutes.example/afmelden"))};
    Address me;
    me.name = QStringLiteral("Sanne de Vries");
    me.address = QStringLiteral("sanne@voorbeeld.nl");
    Address other;
    other.address = QStringLiteral("gezin@voorbeeld.nl");
    details.to = {me};
    details.cc = {other};
    details.attachments = {
        MailAttachment{{QStringLiteral("a"), QStringLiteral("1")}, QStringLiteral("Routekaart Veluwe.pdf"), 1'240'000, QStringLiteral("application/pdf")},
        MailAttachment{{QStringLiteral("a"), QStringLiteral("2")}, QStringLiteral("foto_uitzicht_posbank_zonsondergang_oktober.jpg"), 3'500'000, QStringLiteral("image/jpeg")},
        MailAttachment{{QStringLiteral("a"), QStringLiteral("3")}, QStringLiteral("Leden & vrienden.txt"), 0, QString()},
    };
    session.setDetails(details);
    session.setDetailsFor(mail.id);
    QTest::qWait(1500);
    save(window.window(), QStringLiteral("detail-newsletter-blocked"));

    session.setError(QStringLiteral("Geen verbinding met Tuta."));
    save(window.window(), QStringLiteral("detail-failed"));
}

// The demo inbox shown with a mail opened.
void openInboxMail(WindowHarness &window)
{
    window.start();
    window.window().resize(1100, 700);
    window.harness.signIn();
    Session &session = window.session();
    ASSERT_TRUE(waitUntil([&] { return session.state() == Kind::loggedIn && !session.folders().isEmpty(); }));
    const auto folders = session.folders();
    const auto inbox = std::find_if(folders.cbegin(), folders.cend(), [](const Folder &f) { return f.kind == Folder::Kind::inbox; });
    ASSERT_NE(inbox, folders.cend());
    session.selectFolder(*inbox);
    ASSERT_TRUE(waitUntil([&] { return !session.mails().isEmpty() && !session.isLoadingList() && !session.listIsStale(); }));
    session.setSelectedMailIDs({session.mails().at(1).id});
    // The session may pick its own mail as the list settles; any opened one will do.
    ASSERT_TRUE(waitUntil([&] {
        window.harness.clock.advance(std::chrono::milliseconds(10));
        return session.canReply();
    }));
}

// The command palette over a selected mail, with everything offered and then a typed query.
TEST(Screenshots, CommandPalette)
{
    WindowHarness window;
    openInboxMail(window);
    window.session().setShowingPalette(true);
    ASSERT_TRUE(waitUntil([&] { return window.root().mailView()->sheets()->palette() != nullptr; }));
    Sheet *sheet = window.root().mailView()->sheets()->palette();
    save(*sheet, QStringLiteral("palette"));
    auto *palette = sheet->findChild<CommandPalette *>();
    ASSERT_TRUE(palette);
    QTest::keyClicks(palette->field(), QStringLiteral("proj"));
    save(*sheet, QStringLiteral("palette-query"));
    QTest::keyClicks(palette->field(), QStringLiteral("xyzzy"));
    save(*sheet, QStringLiteral("palette-search-only"));
}

// The compose window of a forward, with an attached file and the suggestion list open under
// "Cc", over the chips and the body.
TEST(Screenshots, ComposeWithSuggestions)
{
    WindowHarness window;
    window.start();
    window.window().resize(1100, 700);
    window.harness.signIn();
    Session &session = window.session();
    ASSERT_TRUE(waitUntil([&] { return !session.folders().isEmpty(); }, std::chrono::seconds(30)));
    MailSummary original;
    original.id = {QStringLiteral("demo-mails"), QStringLiteral("offerte")};
    original.subject = QStringLiteral("Offerte verbouwing");
    original.senderName = QStringLiteral("Bas Jansen");
    original.senderAddress = QStringLiteral("bas@bouwbedrijf.example");
    original.received = Date::now();
    MailDetails details;
    details.attachments = {MailAttachment{{QStringLiteral("a"), QStringLiteral("1")}, QStringLiteral("Offerte 2027-014.pdf"), 240'000, QStringLiteral("application/pdf")}};
    details.allAttachmentIds = {details.attachments.first().id};
    Compose draft(Compose::Kind::forward, original, details, {});
    draft.to = QStringLiteral("Anna de Vries <anna@voorbeeld.nl>, ");
    draft.text = QStringLiteral("Hoi Anna,\n\nHierbij de offerte van Bas. Wat vind jij ervan?\n\nGroet,\nSanne");
    session.setCompose(draft);
    QTest::qWait(300);
    auto *view = qobject_cast<ComposeView *>(window.root().mailView()->sheets()->compose());
    ASSERT_TRUE(view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    const QString file = window.harness.path(QStringLiteral("plattegrond begane grond.pdf"));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write("%PDF-1.4");
    written.close();
    view->addFiles({QUrl::fromLocalFile(file)});
    AddressSuggestions book;
    book.add(Address{QStringLiteral("Anna de Vries"), QStringLiteral("anna@voorbeeld.nl")}, 90);
    book.add(Address{QStringLiteral("Annelies Bakker"), QStringLiteral("annelies.bakker@gemeente.example")}, 70);
    book.add(Address{QString(), QStringLiteral("annemarie@fotoclub.example")}, 40);
    book.add(Address{QStringLiteral("Jan-Anne Smit met een heel lange naam die niet past"), QStringLiteral("jan-anne@voorbeeld.nl")}, 20);
    session.setAddressBook(book);
    auto *cc = WindowHarness::named<QLineEdit>(view, QStringLiteral("Cc"));
    ASSERT_TRUE(cc);
    cc->setFocus();
    QTest::keyClicks(cc, QStringLiteral("an"));
    QTest::keyClick(cc, Qt::Key_Down);
    save(*view, QStringLiteral("compose-suggestions"));
    WindowHarness::named<QWidget>(view, QStringLiteral("Bericht"))->setFocus();
    save(*view, QStringLiteral("compose-chips"));
    for (const QUrl &copy : view->compose().files)
        QDir(QFileInfo(copy.toLocalFile()).absolutePath()).removeRecursively();
}

// The list's context menu over the opened mail, and the snooze sheet.
TEST(Screenshots, ActionsMenuAndSnoozeSheet)
{
    WindowHarness window;
    openInboxMail(window);
    MailListView *list = window.root().mailView()->list();
    emit list->customContextMenuRequested(list->visualRect(list->currentIndex()).center());
    auto *menu = list->findChild<QMenu *>();
    ASSERT_TRUE(menu);
    save(*menu, QStringLiteral("actions-menu"));
    menu->close();

    window.session().setSnoozing(true);
    ASSERT_TRUE(waitUntil([&] { return window.root().mailView()->sheets()->snooze() != nullptr; }));
    save(*window.root().mailView()->sheets()->snooze(), QStringLiteral("snooze-sheet"));
}

} // namespace
