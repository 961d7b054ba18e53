#include "WindowHarness.h"
#include "support/RunTask.h"
#include "ui/DeleteKeyFilter.h"
#include "ui/Sheet.h"
#include "ui/MailListView.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

// The bare Delete keys over key, modifiers, focus, sheets and compose: consumed (the selection
// is deleted) or passed on to the focused widget.

namespace {

using Kind = Session::State::Kind;

// Counts the presses of one key that reach a widget (QTest also presses the modifiers).
class KeySpy : public QObject {
public:
    explicit KeySpy(Qt::Key key) : m_key(key) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == m_key)
            ++presses;
        return false;
    }
    int presses = 0;

private:
    Qt::Key m_key;
};

TEST(DeleteKeyTest, DecidesByKeyModifiersFocusSheetAndCompose)
{
    enum class Focus { list, lineEdit, readOnlyText, writableText, editableCombo, fixedCombo };
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Focus focus;
        bool sheet;
        bool compose;
        bool canAct;
        bool consumed;
    };
    const Case cases[] = {
        {"backspace on the list", Qt::Key_Backspace, {}, Focus::list, false, false, true, true},
        {"forward delete on the list", Qt::Key_Delete, {}, Focus::list, false, false, true, true},
        {"shift-backspace", Qt::Key_Backspace, Qt::ShiftModifier, Focus::list, false, false, true, true},
        {"keypad delete", Qt::Key_Delete, Qt::KeypadModifier, Focus::list, false, false, true, true},
        {"ctrl-backspace is the menu's", Qt::Key_Backspace, Qt::ControlModifier, Focus::list, false, false, true, false},
        {"alt-delete", Qt::Key_Delete, Qt::AltModifier, Focus::list, false, false, true, false},
        {"meta-backspace", Qt::Key_Backspace, Qt::MetaModifier, Focus::list, false, false, true, false},
        {"another key", Qt::Key_A, {}, Focus::list, false, false, true, false},
        {"typing in a field", Qt::Key_Backspace, {}, Focus::lineEdit, false, false, true, false},
        {"a read-only text", Qt::Key_Backspace, {}, Focus::readOnlyText, false, false, true, true},
        {"a writable text", Qt::Key_Delete, {}, Focus::writableText, false, false, true, false},
        {"an editable combo box", Qt::Key_Backspace, {}, Focus::editableCombo, false, false, true, false},
        {"a fixed combo box", Qt::Key_Backspace, {}, Focus::fixedCombo, false, false, true, true},
        {"a sheet is open", Qt::Key_Backspace, {}, Focus::list, true, false, true, false},
        {"a compose is open", Qt::Key_Backspace, {}, Focus::list, false, true, true, false},
        {"nothing to act on", Qt::Key_Backspace, {}, Focus::list, false, false, false, false},
    };

    WindowHarness window;
    window.start();
    window.harness.signIn();
    ASSERT_TRUE(window.root().mailView());
    drainEvents();
    Session &session = window.session();
    // The first list and its automatic selection are in, then taken away: the session's own
    // delete filter and the menu's delete item stay out, and the filter under test decides.
    ASSERT_TRUE(waitUntil([&session] { return !session.isLoadingList() && !session.listIsStale(); }));
    session.setSelectedMailIDs({});
    drainEvents();
    MailView *mail = window.root().mailView();
    QWidget *slot = mail->searchSlot();
    auto *lineEdit = new QLineEdit(slot);
    auto *readOnly = new QTextEdit(slot);
    readOnly->setReadOnly(true);
    auto *writable = new QPlainTextEdit(slot);
    auto *editable = new QComboBox(slot);
    editable->setEditable(true);
    auto *fixed = new QComboBox(slot);
    for (QWidget *each : std::initializer_list<QWidget *>{lineEdit, readOnly, writable, editable, fixed})
        slot->layout()->addWidget(each);
    const std::map<Focus, QWidget *> targets{{Focus::list, mail->list()}, {Focus::lineEdit, lineEdit}, {Focus::readOnlyText, readOnly},
                                             {Focus::writableText, writable}, {Focus::editableCombo, editable}, {Focus::fixedCombo, fixed}};

    bool canAct = true;
    DeleteKeyFilter filter(session, [&] { return canAct; }, nullptr);
    qApp->installEventFilter(&filter);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        canAct = c.canAct;
        session.setCompose(c.compose ? std::optional(Compose::new_()) : std::nullopt);
        QPointer<Sheet> sheet;
        if (c.sheet) {
            sheet = new Sheet(QStringLiteral("Snooze"), &window.window());
            sheet->setContent(new QWidget);
            sheet->open();
            ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        } else {
            window.window().activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window.window()));
        }
        QWidget *target = targets.at(c.focus);
        target->setFocus();
        KeySpy spy(c.key);
        target->installEventFilter(&spy);
        QTest::keyClick(target, c.key, c.modifiers);
        target->removeEventFilter(&spy);
        EXPECT_EQ(spy.presses == 0, c.consumed);
        if (sheet)
            sheet->dismiss();
        drainEvents();
    }
    session.setCompose(std::nullopt);
}

TEST(DeleteKeyTest, PureTestsOfKeyAndText)
{
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::ShiftModifier);
    EXPECT_TRUE(DeleteKeyFilter::isDeleteKey(backspace));
    QKeyEvent optionDelete(QEvent::KeyPress, Qt::Key_Delete, Qt::AltModifier);
    EXPECT_FALSE(DeleteKeyFilter::isDeleteKey(optionDelete));
    EXPECT_FALSE(DeleteKeyFilter::isEditingText(nullptr));
    QSpinBox spin;
    EXPECT_TRUE(DeleteKeyFilter::isEditingText(&spin));
}

} // namespace
