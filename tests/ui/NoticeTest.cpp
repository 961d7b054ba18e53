#include "WindowHarness.h"
#include "support/RunTask.h"
#include "ui/NoticeOverlay.h"
#include "ui/NoticeView.h"

#include <QGraphicsOpacityEffect>
#include <QTest>
#include <gtest/gtest.h>

// The notice at the foot of the main window.

namespace {

using namespace std::chrono_literals;

class NoticeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.start();
        window.harness.signIn();
        ASSERT_TRUE(window.root().mailView());
        drainEvents();
    }

    NoticeOverlay *overlay() const { return window.root().mailView()->notices(); }

    WindowHarness window;
};

TEST_F(NoticeTest, ANoticeShowsItsTextAndLeavesAfterFourSecondsOnTheClock)
{
    window.session().showNotice(QStringLiteral("<b>Gearchiveerd</b>"));
    drainEvents();
    NoticeView *view = overlay()->current();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isVisible());
    QLabel *text = WindowHarness::visibleLabel(view, QStringLiteral("<b>Gearchiveerd</b>"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_FALSE(WindowHarness::named<QPushButton>(view, QStringLiteral("Ongedaan maken")));
    EXPECT_EQ(view->focusPolicy(), Qt::NoFocus);

    window.harness.clock.advance(3900ms);
    drainEvents();
    EXPECT_EQ(overlay()->current(), view);
    window.harness.clock.advance(100ms);
    drainEvents();
    EXPECT_FALSE(overlay()->current());
    QPointer<NoticeView> leaving(view);
    EXPECT_TRUE(waitUntil([&] { return !leaving; })) << "the notice slides out and goes";
}

TEST_F(NoticeTest, AnUndoNoticeOffersItsButtonAndSitsAtTheFootWithinSeventyPercent)
{
    const QString longText = QStringLiteral("Verplaatst naar Archief: ").repeated(12);
    window.session().setNotice(Session::Notice{QUuid::createUuid(), longText, true});
    drainEvents();
    NoticeView *view = overlay()->current();
    ASSERT_TRUE(view);
    QPushButton *undo = WindowHarness::named<QPushButton>(view, QStringLiteral("Ongedaan maken"));
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->focusPolicy(), Qt::NoFocus);
    ASSERT_TRUE(waitUntil([&] { return view->fade()->opacity() == 1.0; }));
    const QWidget *host = window.root().mailView();
    EXPECT_LE(view->width(), host->width() * 0.7 + 1);
    EXPECT_GT(view->height(), 40) << "the long text wraps";
    EXPECT_EQ(host->height() - (view->geometry().bottom() + 1), NoticeOverlay::bottomPadding);
    EXPECT_NEAR(view->geometry().center().x(), host->width() / 2, 1);
    // Clicks beside the capsule, on its shadow, go to the window below.
    const QPoint beside = view->geometry().topLeft() - QPoint(4, 4);
    QWidget *below = host->childAt(beside);
    EXPECT_TRUE(below);
    EXPECT_NE(below, view);
    EXPECT_FALSE(below && below->inherits("NoticeShadow"));
}

} // namespace
