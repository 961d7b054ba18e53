#include "ComposeFixture.h"
#include "ui/Avatar.h"
#include "ui/compose/RecipientCompletion.h"
#include "ui/compose/SuggestionList.h"
#include "ui/compose/SuggestionRow.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

// The address suggestions under the recipient fields of the real compose window: the keys, a
// click, Escape, and the list following focus, text and the session's address book.

namespace {

const QStringList ordinals{QStringLiteral("Eén"), QStringLiteral("Twee"), QStringLiteral("Drie"), QStringLiteral("Vier"),
                           QStringLiteral("Vijf"), QStringLiteral("Zes"), QStringLiteral("Zeven"), QStringLiteral("Acht")};

Address anna(int n)
{
    return Address{QStringLiteral("Anna ") + ordinals.at(n - 1), QStringLiteral("anna%1@voorbeeld.nl").arg(n)};
}

// `count` Annas, the first weighted highest, so they are suggested in their own order.
AddressSuggestions annas(int count)
{
    AddressSuggestions book;
    for (int n = 1; n <= count; ++n)
        book.add(anna(n), 100 - n);
    return book;
}

class SuggestionsTest : public ComposeFixture {
protected:
    // Opens a window whose address book holds eight Annas.
    ComposeView *openWithBook(const Compose &draft = Compose::new_())
    {
        ComposeView *view = open(draft);
        // The rebuild the window starts on showing has run; this book replaces its result.
        session().setAddressBook(annas(8));
        return view;
    }

    static QLineEdit *field(ComposeView *view, const QString &name) { return named<QLineEdit>(view, name); }
    static SuggestionList *list(ComposeView *view) { return view->completion()->list(); }

    static QStringList shownRows(ComposeView *view)
    {
        QStringList shown;
        if (!list(view)->isVisible())
            return shown;
        for (const SuggestionRow *row : list(view)->rows())
            shown.append(row->address().address);
        return shown;
    }
};

TEST_F(SuggestionsTest, KeysInARecipientField)
{
    struct Case {
        const char *name;
        const char *field;
        QString text;
        bool showBcc;
        int downs; // Down presses before the key
        bool shrink; // the book shrinks to three Annas before the key
        int key;
        Qt::KeyboardModifiers modifiers;
        bool repeated;
        // expected
        const char *focus;
        int highlighted;
        std::optional<QString> dismissed;
        QString text_;
        bool handled;
    };
    const QString an = QStringLiteral("an");
    const QString a = QStringLiteral("a");
    const auto completed = [](const QString &before, int n) { return before + anna(n).display() + QStringLiteral(", "); };
    const Case cases[] = {
        {"Tab in Aan without a list skips Cc", "Aan", a, false, 0, false, Qt::Key_Tab, Qt::NoModifier, false, "Onderwerp", 0, std::nullopt, a, true},
        {"Tab in Aan without a list goes to a shown Bcc", "Aan", a, true, 0, false, Qt::Key_Tab, Qt::NoModifier, false, "Bcc", 0, std::nullopt, a, true},
        {"Ctrl+Tab in Aan is not ours", "Aan", a, false, 0, false, Qt::Key_Tab, Qt::ControlModifier, false, "Aan", 0, std::nullopt, a, false},
        {"Tab in Cc without a list is left to the window", "Cc", a, false, 0, false, Qt::Key_Tab, Qt::NoModifier, false, "Cc", 0, std::nullopt, a, false},
        {"Down without a list", "Aan", a, false, 0, false, Qt::Key_Down, Qt::NoModifier, false, "Aan", 0, std::nullopt, a, false},
        {"Escape without a list", "Bcc", a, true, 0, false, Qt::Key_Escape, Qt::NoModifier, false, "Bcc", 0, std::nullopt, a, false},
        {"Down moves the highlight", "Aan", an, false, 0, false, Qt::Key_Down, Qt::NoModifier, false, "Aan", 1, std::nullopt, an, true},
        {"a held Down repeats", "Cc", an, false, 2, false, Qt::Key_Down, Qt::NoModifier, true, "Cc", 3, std::nullopt, an, true},
        {"Down on the last row stays", "Aan", an, false, 5, false, Qt::Key_Down, Qt::NoModifier, false, "Aan", 5, std::nullopt, an, true},
        {"Up on the first row stays", "Aan", an, false, 0, false, Qt::Key_Up, Qt::NoModifier, false, "Aan", 0, std::nullopt, an, true},
        {"Up moves back", "Bcc", an, true, 3, false, Qt::Key_Up, Qt::NoModifier, false, "Bcc", 2, std::nullopt, an, true},
        {"Escape hides the list and keeps the text", "Cc", an, false, 1, false, Qt::Key_Escape, Qt::NoModifier, false, "Cc", 1, an, an, true},
        {"Return takes the highlighted row", "Aan", an, false, 2, false, Qt::Key_Return, Qt::NoModifier, false, "Aan", 0, std::nullopt, completed({}, 3), true},
        {"Return keeps the entries before the last comma", "Aan", QStringLiteral("piet@example.org,an"), false, 0, false, Qt::Key_Return,
         Qt::NoModifier, false, "Aan", 0, std::nullopt, completed(QStringLiteral("piet@example.org, "), 1), true},
        {"Tab takes the last row of a list that shrank", "Bcc", an, true, 5, true, Qt::Key_Tab, Qt::NoModifier, false, "Bcc", 0, std::nullopt,
         completed({}, 3), true},
        {"Left is the field's", "Aan", an, false, 1, false, Qt::Key_Left, Qt::NoModifier, false, "Aan", 1, std::nullopt, an, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<ComposeView> view = openWithBook();
        ASSERT_TRUE(view);
        if (c.showBcc)
            QTest::mouseClick(named<QPushButton>(view, QStringLiteral("Toon Bcc")), Qt::LeftButton);
        QLineEdit *edit = field(view, QString::fromUtf8(c.field));
        edit->setFocus();
        edit->setText(c.text);
        for (int i = 0; i < c.downs; ++i)
            QTest::keyClick(edit, Qt::Key_Down);
        if (c.shrink)
            session().setAddressBook(annas(3));
        QKeyEvent key(QEvent::KeyPress, c.key, c.modifiers, QString(), c.repeated);
        RecipientCompletion *completion = view->completion();
        EXPECT_EQ(completion->handleSuggestionKey(edit, key), c.handled);
        drainEvents();
        ASSERT_TRUE(view->focusWidget());
        EXPECT_EQ(view->focusWidget()->accessibleName(), QString::fromUtf8(c.focus));
        EXPECT_EQ(completion->highlighted(), c.highlighted);
        EXPECT_EQ(completion->dismissed(), c.dismissed);
        EXPECT_EQ(edit->text(), c.text_);
        EXPECT_EQ(view->compose().to, edit == field(view, QStringLiteral("Aan")) ? c.text_ : QString());
        view->reject();
        drainEvents();
    }
}

TEST_F(SuggestionsTest, TheListHangsUnderTheFocusedFieldOverTheBody)
{
    ComposeView *view = openWithBook();
    ASSERT_TRUE(view);
    QLineEdit *to = field(view, QStringLiteral("Aan"));
    to->setFocus();
    QTest::keyClick(to, Qt::Key_A);
    EXPECT_TRUE(shownRows(view).isEmpty()) << "one letter is too short";
    QTest::keyClick(to, Qt::Key_N);
    const QStringList six{anna(1).address, anna(2).address, anna(3).address, anna(4).address, anna(5).address, anna(6).address};
    EXPECT_EQ(shownRows(view), six);
    SuggestionList *shown = list(view);
    EXPECT_EQ(shown->parentWidget(), view) << "a child, so the field keeps the focus";
    EXPECT_EQ(shown->panelGeometry().width(), 340);
    const QPoint fieldCorner = to->mapTo(view, QPoint(0, to->height()));
    EXPECT_EQ(shown->panelGeometry().topLeft(), fieldCorner + QPoint(-6, 6));
    const QPoint overBody = shown->panelGeometry().center();
    EXPECT_TRUE(shown->isAncestorOf(view->childAt(overBody)) || view->childAt(overBody) == shown) << "laid over what follows";
    for (const SuggestionRow *row : shown->rows()) {
        const Avatar *avatar = row->findChild<Avatar *>();
        ASSERT_TRUE(avatar);
        EXPECT_EQ(avatar->size(), QSize(22, 22));
    }
    EXPECT_TRUE(shown->rows().at(0)->highlighted());
    EXPECT_TRUE(to->hasFocus());

    // An address written before in the same field is not offered again; in another it is.
    to->setText(anna(1).address + QStringLiteral(", an"));
    EXPECT_FALSE(shownRows(view).contains(anna(1).address));
    QLineEdit *cc = field(view, QStringLiteral("Cc"));
    cc->setFocus();
    QTest::keyClicks(cc, QStringLiteral("an"));
    EXPECT_EQ(shownRows(view).first(), anna(1).address);
    EXPECT_EQ(shown->panelGeometry().topLeft(), cc->mapTo(view, QPoint(0, cc->height())) + QPoint(-6, 6)) << "under the field that has the focus";

    // The list follows the book, and is gone once the focus leaves the recipient fields.
    AddressSuggestions other;
    other.add(Address{QStringLiteral("Andries"), QStringLiteral("andries@voorbeeld.nl")}, 5);
    session().setAddressBook(other);
    EXPECT_EQ(shownRows(view), QStringList{QStringLiteral("andries@voorbeeld.nl")});
    field(view, QStringLiteral("Onderwerp"))->setFocus();
    drainEvents();
    EXPECT_FALSE(shown->isVisible());
}

TEST_F(SuggestionsTest, AClickOnTheThirdRowInsertsIt)
{
    ComposeView *view = openWithBook();
    ASSERT_TRUE(view);
    QLineEdit *to = field(view, QStringLiteral("Aan"));
    to->setFocus();
    QTest::keyClicks(to, QStringLiteral("piet@example.org, an"));
    QTest::keyClick(to, Qt::Key_Down);
    ASSERT_GE(list(view)->rows().size(), 3);
    QTest::mouseClick(list(view)->rows().at(2), Qt::LeftButton);
    EXPECT_EQ(to->text(), QStringLiteral("piet@example.org, ") + anna(3).display() + QStringLiteral(", "));
    EXPECT_EQ(view->compose().to, to->text());
    EXPECT_EQ(view->completion()->highlighted(), 0);
    EXPECT_FALSE(list(view)->isVisible()) << "the query after the comma is empty";
    EXPECT_TRUE(to->hasFocus());
}

TEST_F(SuggestionsTest, EscapeHidesTheListAndASecondOneClosesTheWindow)
{
    QPointer<ComposeView> view = openWithBook();
    ASSERT_TRUE(view);
    QLineEdit *cc = field(view, QStringLiteral("Cc"));
    cc->setFocus();
    QTest::keyClicks(cc, QStringLiteral("an"));
    ASSERT_TRUE(list(view)->isVisible());
    QTest::keyClick(cc, Qt::Key_Escape);
    EXPECT_FALSE(list(view)->isVisible());
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(cc->text(), QStringLiteral("an"));
    QTest::keyClick(cc, Qt::Key_N);
    EXPECT_TRUE(list(view)->isVisible()) << "one more letter shows it again";
    QTest::keyClick(cc, Qt::Key_Backspace);
    EXPECT_FALSE(list(view)->isVisible()) << "back at the text of the Escape";

    QTest::keyClick(cc, Qt::Key_Escape);
    drainEvents();
    EXPECT_FALSE(session().compose());
    EXPECT_FALSE(view);
}

TEST_F(SuggestionsTest, OpeningTheWindowRebuildsTheBook)
{
    session().sentRecipients.add({Address{QStringLiteral("Zeger Smit"), QStringLiteral("zeger@voorbeeld.nl")}}, session().now());
    ComposeView *view = open(Compose::new_());
    ASSERT_TRUE(view);
    QLineEdit *to = field(view, QStringLiteral("Aan"));
    ASSERT_TRUE(to->hasFocus());
    QTest::keyClicks(to, QStringLiteral("ze"));
    ASSERT_TRUE(waitUntil([&] { return !shownRows(view).isEmpty(); }));
    EXPECT_EQ(shownRows(view), QStringList{QStringLiteral("zeger@voorbeeld.nl")});
}

} // namespace
