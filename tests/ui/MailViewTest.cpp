#include "WindowHarness.h"
#include "support/RunTask.h"
#include "ui/Confirmations.h"
#include "ui/DetailColumn.h"
#include "ui/MainMenus.h"
#include "ui/MailSheets.h"
#include "ui/Sheet.h"

#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// The main window's mail view: the detail column, the questions, the sheets and a folder change.

namespace {

Folder folder(const QString &element, const QString &name, Folder::Kind kind = Folder::Kind::custom)
{
    Folder f;
    f.id = {QStringLiteral("sets"), element};
    f.name = name;
    f.kind = kind;
    f.entries = QStringLiteral("entries-") + element;
    return f;
}

MailSummary mail(const QString &element, const QString &subject)
{
    MailSummary m;
    m.id = {QStringLiteral("list"), element};
    m.subject = subject;
    m.senderName = QStringLiteral("Sanne");
    m.senderAddress = QStringLiteral("sanne@voorbeeld.nl");
    return m;
}

class MailViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.start();
        window.harness.signIn();
        ASSERT_TRUE(window.root().mailView());
        // The inbox's first load lands before the test sets its own list.
        ASSERT_TRUE(waitUntil([&] { return !session().listIsStale() && !session().isLoadingList(); }));
        window.window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window.window()));
        // The signed-in session loads its folders and the inbox on its own; the cases set the
        // list themselves, so that load must be over and nothing left to reload it.
        QTRY_VERIFY_WITH_TIMEOUT(!session().folders().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!session().loadInFlight().has_value(), 10000);
        session().selectFolder(std::nullopt);
        drainEvents();
    }

    Session &session() const { return window.session(); }
    MailView &view() const { return *window.root().mailView(); }

    WindowHarness window;
};

TEST_F(MailViewTest, TheDetailColumnShowsTheFirstCaseThatApplies)
{
    struct Case {
        const char *name;
        std::optional<QString> error;
        QStringList selected;
        const char *title; // empty: the selected mail itself
    };
    const Case cases[] = {
        {"nothing selected", std::nullopt, {}, "Geen bericht geselecteerd"},
        {"one listed mail", std::nullopt, {QStringLiteral("a")}, ""},
        {"one mail not listed", std::nullopt, {QStringLiteral("zz")}, "Geen bericht geselecteerd"},
        {"three mails", std::nullopt, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, "3 berichten geselecteerd"},
        {"a failure whatever is selected", QStringLiteral("<i>kapot</i>"), {QStringLiteral("a")}, "Laden mislukt"},
    };
    session().setMails({mail(QStringLiteral("a"), QStringLiteral("Eén")), mail(QStringLiteral("b"), QStringLiteral("Twee")),
                        mail(QStringLiteral("c"), QStringLiteral("Drie"))});
    DetailColumn *detail = view().detail();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Session::IdSet ids;
        for (const QString &element : c.selected)
            ids.insert(Id{QStringLiteral("list"), element});
        session().setSelectedMailIDs(ids);
        drainEvents();
        // After the selection: opening a mail clears the error of the one before.
        session().setError(c.error);
        drainEvents();
        if (QString::fromUtf8(c.title).isEmpty()) {
            EXPECT_NE(detail->currentWidget(), detail->emptyState());
            EXPECT_TRUE(WindowHarness::visibleLabel(detail, QStringLiteral("Eén")));
        } else {
            EXPECT_EQ(detail->currentWidget(), detail->emptyState());
            EXPECT_EQ(detail->emptyState()->title(), QString::fromUtf8(c.title));
        }
        if (c.error) {
            EXPECT_TRUE(WindowHarness::visibleLabel(detail, *c.error));
        }
    }
}

TEST_F(MailViewTest, TheFinalDeleteQuestionCountsAndNamesTheFolder)
{
    struct Case {
        qsizetype count;
        std::optional<Folder> folder;
        const char *title;
        const char *message;
    };
    const Case cases[] = {
        {1, folder(QStringLiteral("t"), QStringLiteral("Trash"), Folder::Kind::trash), "Dit bericht definitief verwijderen?",
         "Het staat in Prullenbak en kan daarna niet meer terug."},
        {0, std::nullopt, "Dit bericht definitief verwijderen?", "Het staat in deze map en kan daarna niet meer terug."},
        {3, folder(QStringLiteral("s"), QStringLiteral("Spam"), Folder::Kind::spam), "Deze 3 berichten definitief verwijderen?",
         "Ze staan in Spam en kunnen daarna niet meer terug."},
        {1200, std::nullopt, "Deze 1.200 berichten definitief verwijderen?", "Ze staan in deze map en kunnen daarna niet meer terug."},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Confirmations::finalDeleteTitle(c.count), QString::fromUtf8(c.title));
        EXPECT_EQ(Confirmations::finalDeleteMessage(c.count, c.folder), QString::fromUtf8(c.message));
    }
}

TEST_F(MailViewTest, TheQuestionIsWindowModalAndNeitherEscapeNorReturnDeletes)
{
    // A folder name from outside is shown as it is, never as markup or a link.
    session().selectFolder(folder(QStringLiteral("x"), QStringLiteral("<a href=\"https://x\">Klik</a>")));
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        session().setConfirmFinalDelete(true);
        drainEvents();
        QMessageBox *box = view().confirmations()->finalDelete();
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Annuleer"));
        const auto *message = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_TRUE(message);
        EXPECT_EQ(message->textFormat(), Qt::PlainText);
        EXPECT_TRUE(message->text().contains(QStringLiteral("<a href=")));
        QTest::keyClick(box, key);
        drainEvents();
        EXPECT_FALSE(session().confirmFinalDelete()) << "closing writes the flag back";
    }
}

TEST_F(MailViewTest, APaletteCommandRunsOnlyOnceThePaletteHasClosed)
{
    session().setPaletteMovesOnly(true);
    session().setShowingPalette(true);
    drainEvents();
    Sheet *palette = view().sheets()->palette();
    ASSERT_TRUE(palette);
    EXPECT_TRUE(palette->isVisible());
    EXPECT_EQ(palette->windowModality(), Qt::WindowModal);
    QPointer<Sheet> watched(palette);
    bool ran = false;
    bool paletteGoneWhenRun = false;
    view().sheets()->perform([&] {
        ran = true;
        paletteGoneWhenRun = !watched || !watched->isVisible();
    });
    drainEvents();
    EXPECT_FALSE(ran);
    palette->reject();
    ASSERT_TRUE(waitUntil([&] { return ran; }));
    EXPECT_TRUE(paletteGoneWhenRun);
    EXPECT_FALSE(session().showingPalette());
    EXPECT_FALSE(session().paletteMovesOnly());
}

TEST_F(MailViewTest, TheComposeSheetIsMadeAnewForAnotherDraftAndClosingDropsIt)
{
    session().setCompose(Compose::new_());
    drainEvents();
    QPointer<Sheet> first = view().sheets()->compose();
    ASSERT_TRUE(first);
    session().setCompose(Compose::new_());
    drainEvents();
    QPointer<Sheet> second = view().sheets()->compose();
    ASSERT_TRUE(second);
    EXPECT_NE(first.data(), second.data());
    EXPECT_TRUE(!first || !first->isVisible());
    second->reject();
    drainEvents();
    EXPECT_FALSE(session().compose());
}

TEST_F(MailViewTest, AFolderChangeShowsItsCachedListAtOnceAndClearsSelectionAndSearch)
{
    const Folder inbox = folder(QStringLiteral("inbox"), QStringLiteral("Inbox"), Folder::Kind::inbox);
    const Folder other = folder(QStringLiteral("work"), QStringLiteral("Werk"));
    const QList<MailSummary> cached{mail(QStringLiteral("w1"), QStringLiteral("Offerte")), mail(QStringLiteral("w2"), QStringLiteral("Planning"))};
    session().cache.store(cached, other);
    session().selectFolder(inbox);
    drainEvents();
    session().setMails({mail(QStringLiteral("i1"), QStringLiteral("Hallo"))});
    session().setSelectedMailIDs({Id{QStringLiteral("list"), QStringLiteral("i1")}});
    session().setSearchText(QStringLiteral("hallo"));
    session().setListError(QStringLiteral("Geen verbinding"));

    session().selectFolder(other);
    EXPECT_EQ(session().mails(), cached);
    EXPECT_FALSE(session().listError());
    EXPECT_TRUE(session().searchText().isEmpty());
    // The wanted mail is the first of the cached list.
    EXPECT_EQ(session().selectedMailIDs(), Session::IdSet{cached.first().id});
}

TEST_F(MailViewTest, CtrlBackspaceStaysWithATextField)
{
    auto *field = new QLineEdit(view().searchSlot());
    view().searchSlot()->layout()->addWidget(field);
    field->show();
    field->setFocus();
    QAction *remove = window.window().menus()->item(QStringLiteral("Verwijder"));
    remove->setEnabled(true);
    QSignalSpy fired(remove, &QAction::triggered);
    QTest::keyClicks(field, QStringLiteral("twee woorden"));
    QTest::keyClick(field, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("twee "));
    EXPECT_EQ(fired.count(), 0);
}

} // namespace

namespace {

TEST(MainWindowTest, TheContentNeverGetsSmallerThanEightHundredByFiveHundred)
{
    WindowHarness window;
    window.start();
    window.window().resize(300, 200);
    drainEvents();
    EXPECT_EQ(window.window().windowTitle(), QStringLiteral("Mavrel"));
    EXPECT_GE(window.root().width(), 800);
    EXPECT_GE(window.root().height(), 500);
}

} // namespace
