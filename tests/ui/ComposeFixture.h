#pragma once

#include "ListFixtures.h"
#include "support/RunTask.h"
#include "ui/MailSheets.h"
#include "ui/compose/ComposeView.h"

#include <QPointer>
#include <QTest>
#include <QTimeZone>

// The real compose window over the signed-in demo account, with the session's wall clock
// pinned to a time of day tomorrow (the stand-in sends a scheduled mail that is due at once).
class ComposeFixture : public ListFixtures::SignedInWindowTest {
protected:
    void SetUp() override
    {
        pinClock(14, 0);
        window.harness.environment.wallClock = [this] { return m_now; };
        SignedInWindowTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        window.window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window.window()));
        // The folders' first list load is over, so nothing replaces the window's state.
        ASSERT_TRUE(waitUntil([&] { return !session().loadInFlight().has_value(); }));
    }

    // Tomorrow at this time of day, on the Amsterdam clock the tests run with.
    static Date tomorrowAt(int hour, int minute)
    {
        const QDate tomorrow = QDate::currentDate().addDays(1);
        return Date::fromDateTime(QDateTime(tomorrow, QTime(hour, minute), QTimeZone::systemTimeZone()));
    }

    void pinClock(int hour, int minute) { m_now = tomorrowAt(hour, minute); }

    // Opens the window as the session does, and waits until it has the focus.
    ComposeView *open(const Compose &draft)
    {
        session().setCompose(draft);
        drainEvents();
        auto *view = qobject_cast<ComposeView *>(mailView().sheets()->compose());
        EXPECT_TRUE(view);
        if (!view)
            return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowActive(view));
        drainEvents();
        return view;
    }

    static Compose draftTo(const QString &to, const QString &subject = QStringLiteral("Plannen"))
    {
        Compose draft = Compose::new_();
        draft.to = to;
        draft.subject = subject;
        draft.text = QStringLiteral("Tot morgen");
        return draft;
    }

    template<typename T>
    static T *named(QWidget *parent, const QString &name)
    {
        return WindowHarness::named<T>(parent, name);
    }

    Date m_now;
};
