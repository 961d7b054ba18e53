/*
 * Each test hands a draft to the session, works the window that opens for it and compares the
 * widgets, the draft held by the window and the number of sendMail calls. A window lives as long
 * as its draft: cancelling or sending takes the draft out of the session and the window is
 * destroyed some time later, which the tests follow with a QPointer. The clock stands at 14:00
 * tomorrow unless a test moves it with pinClock(), and the expected send times are worked out from
 * it. Attached files are copied to the temporary folder and outlive the window, so tests that
 * attach files note the copies for TearDown().
 */
#include "ComposeFixture.h"
#include "ui/compose/AttachmentChips.h"
#include "ui/compose/ComposeChip.h"
#include "ui/compose/SendButton.h"
#include "ui/compose/SendLaterButton.h"
#include "ui/compose/SendTimePopover.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QToolButton>
#include <gtest/gtest.h>

// The compose window on the real widgets over the signed-in demo account: titles, notes and
// chips by kind, the send controls, keys, failures, attached files, send later and Bcc.

namespace {

using namespace std::chrono_literals;

// The mail that the reply and forward drafts start from. Its text and attachments are not part of
// it; they come separately as MailDetails.
MailSummary original()
{
    MailSummary mail;
    mail.id = {QStringLiteral("demo-mails"), QStringLiteral("origineel")};
    mail.subject = QStringLiteral("Offerte");
    mail.senderName = QStringLiteral("Anna de Vries");
    mail.senderAddress = QStringLiteral("anna@voorbeeld.nl");
    mail.received = Date::now();
    return mail;
}

// Two attachments, one of them with markup in its name, to show whether a chip takes a file name
// for rich text.
MailDetails detailsWithAttachments()
{
    MailDetails details;
    details.html = QStringLiteral("<p>Zie bijlage</p>");
    details.attachments = {MailAttachment{{QStringLiteral("f"), QStringLiteral("1")}, QStringLiteral("offerte.pdf"), 1200, QStringLiteral("application/pdf")},
                           MailAttachment{{QStringLiteral("f"), QStringLiteral("2")}, QStringLiteral("<b>plan</b>.png"), 800, QStringLiteral("image/png")}};
    // Holds the same ids in the same order as the attachments above.
    details.allAttachmentIds = {details.attachments.at(0).id, details.attachments.at(1).id};
    return details;
}

class ComposeTest : public ComposeFixture {
protected:
    // The base class ends its part first; then the folders of the copies made during the test are
    // deleted.
    void TearDown() override
    {
        ComposeFixture::TearDown();
        for (const QString &folder : std::as_const(m_copies))
            QDir(folder).removeRecursively();
    }

    // Asks the window for its own focus widget, which Qt remembers for each window even while
    // another one is active.
    QWidget *focused(ComposeView *view) const { return view->focusWidget(); }
    QLineEdit *field(ComposeView *view, const QString &name) const { return named<QLineEdit>(view, name); }
    QPlainTextEdit *body(ComposeView *view) const { return named<QPlainTextEdit>(view, QStringLiteral("Bericht")); }
    SendButton *sendButton(ComposeView *view) const { return view->findChild<SendButton *>(); }
    SendLaterButton *later(ComposeView *view) const { return view->findChild<SendLaterButton *>(); }
    QPushButton *button(ComposeView *view, const QString &name) const { return named<QPushButton>(view, name); }
    // Counts since the start of the test and not for each window, so a test with several windows
    // checks the sum.
    qsizetype sends() const { return window.harness.callCount(QStringLiteral("sendMail")); }

    // Names in the order of the row, with a double entry for a file attached twice.
    QStringList chipNames(ComposeView *view) const
    {
        QStringList names;
        for (const ComposeChip *chip : view->chips()->chips())
            names.append(chip->name());
        return names;
    }

    // The titles of the "Later" menu as it is built when it opens.
    QStringList laterTitles(ComposeView *view) const
    {
        QMenu *menu = later(view)->laterMenu();
        // Builds the menu without popping it up, which would put an open menu in the way of the
        // test. The titles therefore belong to the clock as it is pinned at the time of this call.
        emit menu->aboutToShow();
        QStringList titles;
        // A separator has no text of its own and is written as a dash, so its place in the menu is
        // compared as well.
        for (const QAction *action : menu->actions())
            titles.append(action->isSeparator() ? QStringLiteral("—") : action->text());
        return titles;
    }

    // Has the menu built again, as laterTitles() does, so take the action anew for each use
    // instead of keeping one from an earlier call. The result is null when no title matches.
    QAction *laterItem(ComposeView *view, const QString &title) const
    {
        QMenu *menu = later(view)->laterMenu();
        emit menu->aboutToShow();
        for (QAction *action : menu->actions())
            if (action->text() == title)
                return action;
        return nullptr;
    }

    // Chooses the file in the window's file chooser, as a person would.
    void attachThroughChooser(ComposeView *view, const QString &file)
    {
        // The chooser of an earlier call may have taken the activation, and the shortcut works
        // only in the active window.
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view));
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QFileDialog *chooser = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // A chooser from an earlier call may still be a child of the window, so only a visible
            // one counts.
            const auto open = view->findChildren<QFileDialog *>();
            const auto shown = std::find_if(open.begin(), open.end(), [](QFileDialog *each) { return each->isVisible(); });
            chooser = shown == open.end() ? nullptr : *shown;
            return chooser != nullptr;
        }));
        // Typed into the name field: the chooser's list of the folder fills only later.
        auto *name = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        // This is the object name inside Qt's own file dialog; a native dialog of the platform has
        // no such child.
        ASSERT_TRUE(name);
        name->setText(file);
        QTest::keyClick(name, Qt::Key_Return);
        drainEvents();
    }

    // A file of the user's, outside the temporary folder.
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        // The file is closed, and its bytes are on disk, when the QFile goes out of scope on
        // return.
        const QString path = window.harness.path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Notes the folder and not the file, since each copy has a folder to itself. It may be called
    // again for a draft that has grown: a folder noted twice is already gone the second time,
    // which does no harm.
    void rememberCopies(const Compose &compose)
    {
        for (const QUrl &file : compose.files)
            m_copies.append(QFileInfo(file.toLocalFile()).absolutePath());
    }

    QStringList m_copies;
};

// Opens one window for each kind of draft and closes it again, so the cases do not share a window.
TEST_F(ComposeTest, TheKindGivesTitleNoteChipsAndFirstFocus)
{
    struct Case {
        const char *name;
        Compose draft;
        const char *title;
        const char *note; // "" for none
        QStringList chips;
        const char *focus;
    };
    const QSet<QString> own{SessionHarness::demoAddress};
    Compose addressed = Compose::new_();
    addressed.to = QStringLiteral("piet@example.org");
    Compose spaces = Compose::new_();
    // One space is not an empty field, so the focus goes to the message. For sending, a recipient
    // made of blanks counts as none, as the next test shows.
    spaces.to = QStringLiteral(" ");
    // The first focus goes to the first thing still to be written. "Aan" gets it when there is no
    // recipient, as in a new message or a forward; a reply already has its recipient and starts in
    // "Bericht".
    const Case cases[] = {
        {"a new message", Compose::new_(), "Nieuw bericht", "", {}, "Aan"},
        {"a new message to someone", addressed, "Nieuw bericht", "", {}, "Bericht"},
        {"a To of one space counts as written", spaces, "Nieuw bericht", "", {}, "Bericht"},
        {"a reply", Compose(Compose::Kind::reply, original(), MailDetails(), own), "Antwoord",
         "Het oorspronkelijke bericht wordt eronder geciteerd.", {}, "Bericht"},
        {"a reply to all", Compose(Compose::Kind::replyAll, original(), MailDetails(), own), "Antwoord",
         "Het oorspronkelijke bericht wordt eronder geciteerd.", {}, "Bericht"},
        {"a forward", Compose(Compose::Kind::forward, original(), detailsWithAttachments(), own), "Stuur door",
         "Het bericht wordt eronder meegestuurd.", {QStringLiteral("offerte.pdf"), QStringLiteral("<b>plan</b>.png")}, "Aan"},
    };
    const QStringList notes{QStringLiteral("Het oorspronkelijke bericht wordt eronder geciteerd."), QStringLiteral("Het bericht wordt eronder meegestuurd.")};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<ComposeView> view = open(c.draft);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(view->windowModality(), Qt::WindowModal);
        EXPECT_GE(view->minimumWidth(), 600);
        EXPECT_GE(view->minimumHeight(), 460);
        // Both notes are looked for in every case: the expected one has to be visible and the
        // other not. An empty note stands for neither.
        for (const QString &note : notes)
            EXPECT_EQ(WindowHarness::visibleLabel(view, note) != nullptr, note == QString::fromUtf8(c.note)) << note.toStdString();
        EXPECT_EQ(chipNames(view), c.chips);
        for (const ComposeChip *chip : view->chips()->chips()) {
            EXPECT_FALSE(chip->removeButton()) << "a forwarded attachment stays";
            // A QLabel guesses the format by default and would show "<b>plan</b>.png" as a bold
            // "plan.png". Labels with a text must therefore be set to plain text.
            const auto labels = chip->findChildren<QLabel *>();
            EXPECT_TRUE(std::all_of(labels.begin(), labels.end(), [](const QLabel *l) { return l->text().isEmpty() || l->textFormat() == Qt::PlainText; }));
        }
        EXPECT_EQ(view->chips()->isVisible(), !c.chips.isEmpty());
        EXPECT_EQ(view->chips()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // Stops here without a focus widget, as the next line reads its name.
        ASSERT_TRUE(focused(view));
        EXPECT_EQ(focused(view)->accessibleName(), QString::fromUtf8(c.focus));
        // Rejecting the window takes the draft out of the session, which leaves room for the next
        // case.
        view->reject();
        drainEvents();
        EXPECT_FALSE(session().compose());
    }
}

// Combines the recipient with the session's sending flag. Only the controls that send are switched
// off; attaching and cancelling stay possible in each case.
TEST_F(ComposeTest, TheSendControlsFollowTheRecipientAndARunningSend)
{
    struct Case {
        const char *name;
        QString to;
        bool sending;
        bool canSend;
    };
    const Case cases[] = {
        {"no recipient", QString(), false, false},
        {"blanks and tabs only", QStringLiteral("  \t "), false, false},
        {"a recipient", QStringLiteral("piet@example.org"), false, true},
        {"a recipient while a send runs", QStringLiteral("piet@example.org"), true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<ComposeView> view = open(draftTo(c.to));
        ASSERT_TRUE(view);
        // Only the flag is set and no send is started, so the busy look lasts until the flag is
        // cleared at the end of the case.
        session().setSending(c.sending);
        drainEvents();
        EXPECT_EQ(view->cannotSend(), !c.canSend);
        EXPECT_EQ(sendButton(view)->isEnabled(), c.canSend);
        EXPECT_EQ(sendButton(view)->busy(), c.sending);
        // While busy the button has no text, so the caption is back only after the send has ended.
        EXPECT_EQ(sendButton(view)->text(), c.sending ? QString() : QStringLiteral("Verstuur"));
        EXPECT_EQ(later(view)->isEnabled(), c.canSend);
        EXPECT_TRUE(later(view)->toolTip().isEmpty());
        EXPECT_TRUE(button(view, QStringLiteral("Bijlage"))->isEnabled());
        EXPECT_TRUE(button(view, QStringLiteral("Annuleer"))->isEnabled());
        if (!c.canSend) {
            // Tries both send shortcuts from the message field, where Ctrl+Return could otherwise
            // end up as a line break. The button being disabled is not enough; the keys must do
            // nothing as well.
            body(view)->setFocus();
            const QString before = body(view)->toPlainText();
            QTest::keyClick(body(view), Qt::Key_Return, Qt::ControlModifier);
            QTest::keyClick(body(view), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
            drainEvents();
            EXPECT_EQ(sends(), 0);
            EXPECT_TRUE(session().compose());
            EXPECT_EQ(body(view)->toPlainText(), before) << "Ctrl+Return adds no line";
        }
        // The flag belongs to the session and not to the window, so it would carry over to the
        // next case.
        session().setSending(false);
        view->reject();
        drainEvents();
    }
    EXPECT_EQ(sends(), 0);
}

TEST_F(ComposeTest, TheHelpTextsShowTheKeys)
{
    ComposeView *view = open(draftTo(QStringLiteral("piet@example.org")));
    ASSERT_TRUE(view);
    EXPECT_EQ(button(view, QStringLiteral("Bijlage"))->toolTip(), QStringLiteral("Voeg bijlage toe (Ctrl+Shift+A)"));
    EXPECT_EQ(sendButton(view)->toolTip(), QStringLiteral("Verstuur (Ctrl+Return of Ctrl+Shift+D)"));
    // In a dialog a QPushButton is an auto-default button unless told otherwise, and Return in a
    // text field would press one. Only "Plan in" may have that role, since Return is meant to plan
    // the mail in the send-time popover.
    const auto buttons = view->findChildren<QPushButton *>();
    for (const QPushButton *each : buttons) {
        const bool plan = each->text() == u"Plan in";
        EXPECT_EQ(each->isDefault(), plan) << each->text().toStdString();
        EXPECT_EQ(each->autoDefault(), plan) << each->text().toStdString();
    }
}

// Compares a draft before and after an iCloud account is added: with one account there is no
// sender to choose.
TEST_F(ComposeTest, AnICloudSenderHasTheVanRowAndNoLater)
{
    ComposeView *tuta = open(draftTo(QStringLiteral("piet@example.org")));
    ASSERT_TRUE(tuta);
    EXPECT_FALSE(WindowHarness::visibleLabel(tuta, QStringLiteral("Van"))) << "no iCloud account, no Van row";
    tuta->reject();
    drainEvents();

    const QString user = QStringLiteral("jan@icloud.com");
    ListFixtures::addICloudAccount(session(), user);
    Compose fromICloud = draftTo(QStringLiteral("piet@example.org"));
    // The draft names its sender by address, which is what makes the picker start on the second
    // entry.
    fromICloud.from = user;
    ComposeView *view = open(fromICloud);
    ASSERT_TRUE(view);
    EXPECT_TRUE(WindowHarness::visibleLabel(view, QStringLiteral("Van")));
    auto *picker = named<QComboBox>(view, QStringLiteral("Van"));
    ASSERT_TRUE(picker);
    // The demo account comes first, followed by the iCloud one.
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->itemText(0), SessionHarness::demoAddress);
    EXPECT_EQ(picker->itemText(1), user);
    EXPECT_EQ(picker->currentIndex(), 1);
    // The recipient is filled in and "Verstuur" is enabled, so it is the sender alone that rules
    // out sending later. The tooltip gives the reason.
    EXPECT_FALSE(later(view)->isEnabled());
    EXPECT_EQ(later(view)->toolTip(), QStringLiteral("Later versturen kan alleen vanaf Tuta"));
    EXPECT_TRUE(sendButton(view)->isEnabled());

    // Choosing the demo account clears the draft's sender instead of storing its address, and
    // sending later becomes possible at once.
    picker->setCurrentIndex(0);
    EXPECT_FALSE(view->compose().from);
    EXPECT_TRUE(later(view)->isEnabled());
    EXPECT_TRUE(later(view)->toolTip().isEmpty());
}

TEST_F(ComposeTest, ReturnInAFieldPressesNothing)
{
    Compose draft = draftTo(QStringLiteral("piet@example.org"));
    // Makes the Bcc field visible from the start, so the loop below can give it the focus like the
    // others.
    draft.bcc = QStringLiteral("kees@example.org");
    ComposeView *view = open(draft);
    ASSERT_TRUE(view);
    for (const char *name : {"Aan", "Cc", "Bcc", "Onderwerp"}) {
        SCOPED_TRACE(name);
        QLineEdit *edit = field(view, QString::fromUtf8(name));
        ASSERT_TRUE(edit);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        // Qt reports the main Return key and the Enter key of the number pad as two keys, so both
        // are tried.
        QTest::keyClick(edit, Qt::Key_Enter);
        drainEvents();
        // These three are what a button pressed by mistake would cause: the window closing, the
        // file chooser or the send-time popover.
        EXPECT_TRUE(view->isVisible());
        EXPECT_FALSE(view->findChild<QFileDialog *>());
        EXPECT_FALSE(view->sendTimePopover()->isVisible());
    }
    body(view)->setFocus();
    // Puts the caret after the last letter, so that the new line comes at the end of "Tot morgen".
    body(view)->moveCursor(QTextCursor::End);
    QTest::keyClick(body(view), Qt::Key_Return);
    drainEvents();
    EXPECT_EQ(view->compose().text, QStringLiteral("Tot morgen\n"));
    EXPECT_EQ(sends(), 0);
    EXPECT_TRUE(session().compose());
}

// "Jan" is not an address, so the first attempt fails. The same window then has to stay usable for
// a corrected one.
TEST_F(ComposeTest, AFailureShowsInRedAndALaterSendClosesTheWindow)
{
    QPointer<ComposeView> view = open(draftTo(QStringLiteral("Jan, piet@example.org")));
    ASSERT_TRUE(view);
    QTest::mouseClick(sendButton(view), Qt::LeftButton);
    QLabel *failure = nullptr;
    // The lambda keeps the label it finds, so the lines after the wait can look at its format and
    // colour.
    ASSERT_TRUE(waitUntil([&] { return (failure = WindowHarness::visibleLabel(view, QStringLiteral("Een van de adressen klopt niet"))); }));
    EXPECT_EQ(failure->textFormat(), Qt::PlainText);
    EXPECT_EQ(failure->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->compose().to, QStringLiteral("Jan, piet@example.org")) << "the draft stays as written";

    // Corrects the recipient in place, as a user would, without opening a new window.
    QLineEdit *to = field(view, QStringLiteral("Aan"));
    to->selectAll();
    QTest::keyClicks(to, QStringLiteral("piet@example.org"));
    body(view)->setFocus();
    QTest::keyClick(body(view), Qt::Key_Return, Qt::ControlModifier);
    // The pointer turns null when the window is destroyed, which comes only after the send has
    // succeeded.
    ASSERT_TRUE(waitUntil([&] { return !view; }));
    EXPECT_FALSE(session().compose());
    // Two attempts were made but only one call: the draft with the wrong address was refused
    // before sendMail.
    EXPECT_EQ(sends(), 1);
    ASSERT_TRUE(session().notice());
    EXPECT_EQ(session().notice()->text, QStringLiteral("Verstuurd"));
}

TEST_F(ComposeTest, CancelEscapeAndTheTitleBarCloseDropTheDraft)
{
    // The Cancel button, Escape in the focused field and the close button of the title bar, each
    // on a new window.
    const std::function<void(ComposeView *)> closings[] = {
        [](ComposeView *view) { QTest::mouseClick(WindowHarness::named<QPushButton>(view, QStringLiteral("Annuleer")), Qt::LeftButton); },
        [](ComposeView *view) { QTest::keyClick(view->focusWidget(), Qt::Key_Escape); },
        [](ComposeView *view) { view->close(); },
    };
    for (const auto &close : closings) {
        // The trace is the place in the array, 0 to 2, as the closings have no names.
        SCOPED_TRACE(&close - closings);
        QPointer<ComposeView> view = open(draftTo(QStringLiteral("piet@example.org")));
        ASSERT_TRUE(view);
        close(view);
        drainEvents();
        EXPECT_FALSE(session().compose());
        // The draft is gone as soon as the events are handled, but the window object may live a
        // little longer. The check after this wait makes sure that its destruction does not bring
        // the draft back.
        ASSERT_TRUE(waitUntil([&] { return !view; })) << view->isVisible();
        EXPECT_FALSE(session().compose());
    }
    EXPECT_EQ(sends(), 0);
}

TEST_F(ComposeTest, OneFileAddedTwiceGivesTwoPrivateCopiesAndTwoChips)
{
    // The name has spaces and an ampersand, which a URL may encode and a widget may read as a
    // shortcut mark. It must come through unchanged in the copy and on the chip.
    const QString file = writeFile(QStringLiteral("plan & begroting.txt"), "regel 1\nregel 2\n");
    ComposeView *view = open(draftTo(QStringLiteral("piet@example.org")));
    ASSERT_TRUE(view);
    attachThroughChooser(view, file);
    attachThroughChooser(view, file);
    const Compose &compose = view->compose();
    // Noted before the first ASSERT, which would leave the test and with it the copies on disk.
    rememberCopies(compose);
    ASSERT_EQ(compose.files.size(), 2);
    EXPECT_NE(compose.files.at(0), compose.files.at(1));
    // Owner, group and others: the user bits would repeat the owner's for the running user.
    const QFile::Permissions modeBits(0x7077);
    // A fixed prefix followed by a UUID in capitals, so two copies of one file get different
    // folders and both can keep the file's own name.
    const QRegularExpression folderName(QStringLiteral("^Mavrel-out-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    for (const QUrl &copy : compose.files) {
        const QFileInfo info(copy.toLocalFile());
        SCOPED_TRACE(info.absoluteFilePath().toStdString());
        EXPECT_EQ(info.fileName(), QStringLiteral("plan & begroting.txt"));
        // Rebuilds the path from the temporary folder and the last part of the name. The two agree
        // only if the folder lies directly in the temporary folder.
        EXPECT_EQ(QDir(info.absolutePath()).absolutePath(), QDir(QDir::tempPath() + u'/' + info.dir().dirName()).absolutePath());
        EXPECT_TRUE(folderName.match(info.dir().dirName()).hasMatch());
        // Mode 0700 for the folder and 0600 for the file inside it: any bit for the group or for
        // others fails the comparison.
        EXPECT_EQ(QFileInfo(info.absolutePath()).permissions() & modeBits, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
            << "the folder is the user's alone";
        EXPECT_EQ(info.permissions() & modeBits, QFile::ReadOwner | QFile::WriteOwner);
        QFile copied(info.absoluteFilePath());
        ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
        EXPECT_EQ(copied.readAll(), QByteArray("regel 1\nregel 2\n"));
    }
    EXPECT_EQ(chipNames(view), (QStringList{QStringLiteral("plan & begroting.txt"), QStringLiteral("plan & begroting.txt")}));
    EXPECT_TRUE(view->chips()->isVisible());
    EXPECT_GE(view->chips()->height(), view->chips()->chips().at(0)->sizeHint().height()) << "the row makes room for its chips";

    // Both addresses are taken out before the click, because removing a chip changes the draft's
    // list of files.
    const QUrl kept = compose.files.at(1);
    const QUrl removed = compose.files.at(0);
    QTest::mouseClick(view->chips()->chips().at(0)->removeButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(view->compose().files, QList<QUrl>{kept});
    EXPECT_EQ(view->chips()->chips().size(), 1);
    // Removing a chip takes the file from the draft only; the folder noted earlier is still
    // cleared away in TearDown().
    EXPECT_TRUE(QFileInfo::exists(removed.toLocalFile())) << "the copy stays on disk";
}

TEST_F(ComposeTest, DroppedFilesAreAttachedAndWebAddressesIgnored)
{
    const QString file = writeFile(QStringLiteral("foto.jpg"), "jpeg");
    ComposeView *view = open(draftTo(QStringLiteral("piet@example.org")));
    ASSERT_TRUE(view);
    // Qt delivers drops only from a drag of its own, so the events go straight to where the
    // window takes them: its own handler, or its filter on a text field.
    const auto drop = [view](QWidget *target, const QList<QUrl> &urls) {
        QMimeData data;
        data.setUrls(urls);
        QDropEvent event(QPointF(target->rect().center()), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The event starts as refused, so an accepted one at the end shows that the window took
        // it.
        event.ignore();
        // event() and eventFilter() are public in QObject, while a subclass may hide them as
        // protected. The call through the base is virtual and still reaches the window's own
        // version. On a text field the filter has to return true, or the field would go on to
        // insert the link as text.
        if (target == view)
            static_cast<QObject *>(view)->event(&event);
        else
            EXPECT_TRUE(static_cast<QObject *>(view)->eventFilter(target, &event));
        return event.isAccepted();
    };
    // A web address is accepted and then dropped without a trace, so no file is added to the
    // draft.
    EXPECT_TRUE(drop(view, {QUrl(QStringLiteral("https://voorbeeld.nl/foto.jpg"))}));
    EXPECT_TRUE(view->compose().files.isEmpty());
    // A mixed drop keeps the local file and leaves out the address. A QPlainTextEdit receives its
    // drops on the viewport, hence the target.
    EXPECT_TRUE(drop(body(view)->viewport(), {QUrl(QStringLiteral("http://voorbeeld.nl/")), QUrl::fromLocalFile(file)}));
    rememberCopies(view->compose());
    ASSERT_EQ(view->compose().files.size(), 1);
    EXPECT_EQ(view->compose().files.at(0).fileName(), QStringLiteral("foto.jpg"));
    EXPECT_EQ(body(view)->toPlainText(), QStringLiteral("Tot morgen")) << "the body takes no dropped link as text";
    // The same file again, now on a one-line field: it becomes a second attachment and the subject
    // stays as it was.
    EXPECT_TRUE(drop(field(view, QStringLiteral("Onderwerp")), {QUrl::fromLocalFile(file)}));
    rememberCopies(view->compose());
    EXPECT_EQ(view->compose().files.size(), 2);
    EXPECT_EQ(view->compose().subject, QStringLiteral("Plannen"));
}

TEST_F(ComposeTest, LaterListsThePresetsOfTheMomentItOpens)
{
    struct Case {
        int hour;
        int minute;
        QStringList titles;
    };
    // "Morgen" is counted from the pinned day. If that day is a Sunday, tomorrow is already the
    // Monday and the menu lists that moment once, as "Morgen 08:00".
    const QString monday = tomorrowAt(14, 0).toDateTime().toLocalTime().date().dayOfWeek() == Qt::Sunday ? QString() : QStringLiteral("Maandag 08:00");
    QStringList tomorrowAndMonday{QStringLiteral("Morgen 08:00")};
    if (!monday.isEmpty())
        tomorrowAndMonday.append(monday);
    // "Vandaag 17:00" is offered only while it is more than an hour away: at 15:59 it is 61
    // minutes ahead and listed, at 16:00 exactly 60 and left out.
    const Case cases[] = {
        {14, 0, QStringList{QStringLiteral("Vandaag 17:00")} + tomorrowAndMonday},
        {15, 59, QStringList{QStringLiteral("Vandaag 17:00")} + tomorrowAndMonday},
        {16, 0, tomorrowAndMonday},
    };
    ComposeView *view = open(draftTo(QStringLiteral("piet@example.org")));
    ASSERT_TRUE(view);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hour * 100 + c.minute);
        // The clock moves while the window stays open, so the menu has to work out its presets
        // each time it is opened and not once for the window.
        pinClock(c.hour, c.minute);
        const QStringList expected = c.titles + QStringList{QStringLiteral("—"), QStringLiteral("Kies tijdstip…")};
        EXPECT_EQ(laterTitles(view), expected);
    }
}

TEST_F(ComposeTest, PlanInPutsTheMailAmongTheScheduledOnes)
{
    ComposeView *view = open(draftTo(QStringLiteral("piet@example.org"), QStringLiteral("Later verstuurd")));
    ASSERT_TRUE(view);
    // Tells later that the window has been destroyed, when the plain pointer can no longer be
    // used.
    QPointer<ComposeView> watched(view);
    QAction *choose = laterItem(view, QStringLiteral("Kies tijdstip…"));
    ASSERT_TRUE(choose);
    choose->trigger();
    SendTimePopover *popover = view->sendTimePopover();
    ASSERT_TRUE(waitUntil([&] { return popover->isVisible(); }));
    EXPECT_TRUE(popover->windowFlags().testFlag(Qt::Popup));
    // The earliest time is two minutes after the clock: 14:02 at 14:00.
    EXPECT_EQ(popover->minimum(), m_now.addingSeconds(120));
    EXPECT_EQ(popover->value(), tomorrowAt(17, 0)) << "the first preset";

    // Closed without planning, it keeps the choice; opened later, its bound is taken anew.
    popover->timeField()->setTime(QTime(18, 30));
    popover->hide();
    // The bound moves to 14:12. The chosen 18:30 is still later, so it stays.
    pinClock(14, 10);
    // Fetched again because the menu is built anew each time it opens.
    choose = laterItem(view, QStringLiteral("Kies tijdstip…"));
    choose->trigger();
    ASSERT_TRUE(waitUntil([&] { return popover->isVisible(); }));
    EXPECT_EQ(popover->value(), tomorrowAt(18, 30));
    EXPECT_EQ(popover->minimum(), m_now.addingSeconds(120));

    // Return in the time field presses "Plan in", the only default button of the window.
    QTest::keyClick(popover->timeField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !watched; }, 20s));
    EXPECT_FALSE(session().compose());
    ASSERT_TRUE(session().notice());
    EXPECT_TRUE(session().notice()->text.startsWith(QStringLiteral("Gepland voor "))) << session().notice()->text.toStdString();
    // One copy of the list supplies both ends of the search. Two calls could return two lists, and
    // their iterators could not be compared.
    const auto folders = session().folders();
    const auto scheduled = std::find_if(folders.begin(), folders.end(), [](const Folder &f) { return f.kind == Folder::Kind::scheduled; });
    ASSERT_NE(scheduled, folders.end());
    // Asks the mail service itself for the folder's mails, so the check does not depend on what
    // the window has loaded.
    const auto mails = runTask(session().mail->mails(*scheduled, 50));
    EXPECT_TRUE(std::any_of(mails.begin(), mails.end(), [](const MailSummary &m) { return m.subject == u"Later verstuurd"; }));
}

TEST_F(ComposeTest, ATimeTypedIntoThePopoverIsTakenWhenTheFieldIsLeft)
{
    // At 14:00 the bound is 14:02: a typed "14" (14:00 on its way to 14:30) must not be refused.
    struct Case {
        const char *typed;
        Date expected;
    };
    // Typing "14:30" over the hours passes through 14:00, which is before 14:02. A bound applied
    // at each key would change the time halfway, so it is applied on leaving the field. There
    // "13:00" becomes 14:02.
    const Case cases[] = {
        {"14:30", tomorrowAt(14, 30)},
        {"20:15", tomorrowAt(20, 15)},
        {"13:00", m_now.addingSeconds(120)}, // before the bound: the bound itself
    };
    ComposeView *view = open(draftTo(QStringLiteral("piet@example.org")));
    ASSERT_TRUE(view);
    SendTimePopover *popover = view->sendTimePopover();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        laterItem(view, QStringLiteral("Kies tijdstip…"))->trigger();
        ASSERT_TRUE(waitUntil([&] { return popover->isVisible(); }));
        // The day has to be the pinned one in each round, since the popover keeps its choice after
        // it is hidden and the expected times are all on that day.
        ASSERT_EQ(popover->calendar()->selectedDate(), tomorrowAt(14, 0).toDateTime().toLocalTime().date());
        // Tabbed into, the field selects its hours, as for a user.
        popover->timeField()->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(popover->timeField(), QString::fromLatin1(c.typed));
        // Tab moves the focus out of the field, which is the moment the typed time is taken.
        QTest::keyClick(popover->timeField(), Qt::Key_Tab);
        EXPECT_EQ(popover->value(), c.expected);
        // The field must show the time that was taken, so after "13:00" it reads 14:02 and not
        // what was typed.
        EXPECT_EQ(popover->timeField()->time().toString(QStringLiteral("HH:mm")),
                  c.expected.toDateTime().toLocalTime().time().toString(QStringLiteral("HH:mm")));
        popover->hide();
    }
}

TEST_F(ComposeTest, ADraftWithBlindCopiesShowsThem)
{
    ComposeView *plain = open(draftTo(QStringLiteral("piet@example.org")));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(WindowHarness::visibleLabel(plain, QStringLiteral("Bcc")));
    // The label, the field and the button all go by the name "Bcc" and are told apart by their
    // widget type. The field exists from the start and is only hidden.
    EXPECT_FALSE(field(plain, QStringLiteral("Bcc"))->isVisible());
    QPushButton *showBcc = button(plain, QStringLiteral("Bcc"));
    ASSERT_TRUE(showBcc && showBcc->isVisible());
    // The button gives way to the field, so the two are not visible together.
    QTest::mouseClick(showBcc, Qt::LeftButton);
    EXPECT_TRUE(field(plain, QStringLiteral("Bcc"))->isVisible());
    EXPECT_FALSE(showBcc->isVisible());
    plain->reject();
    drainEvents();

    Compose undone = draftTo(QStringLiteral("piet@example.org"));
    // A draft that already has blind copies opens with the row shown. Hidden, its recipients would
    // receive the mail without the user seeing them in the window.
    undone.bcc = QStringLiteral("stil@example.org");
    ComposeView *view = open(undone);
    ASSERT_TRUE(view);
    EXPECT_TRUE(WindowHarness::visibleLabel(view, QStringLiteral("Bcc")));
    ASSERT_TRUE(field(view, QStringLiteral("Bcc"))->isVisible());
    EXPECT_EQ(field(view, QStringLiteral("Bcc"))->text(), QStringLiteral("stil@example.org"));
    EXPECT_FALSE(button(view, QStringLiteral("Bcc"))->isVisible());
}

} // namespace
