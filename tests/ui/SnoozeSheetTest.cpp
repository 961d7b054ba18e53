#include "DemoMailFixture.h"
#include "model/SendLater.h"
#include "ui/MailSheets.h"
#include "ui/MailView.h"
#include "ui/Sheet.h"
#include "ui/actions/SnoozeSheet.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimeZone>
#include <gtest/gtest.h>

// The snooze sheet over the real session, on a wall clock pinned to a day after today in
// Europe/Amsterdam: its first moment, its presets, its lower bound and its keys.

namespace {

using namespace std::chrono_literals;

const QTimeZone amsterdam("Europe/Amsterdam");

// Tomorrow at this time in Amsterdam.
Date tomorrowAt(int hour, int minute)
{
    const QDate day = QDateTime::currentDateTimeUtc().toTimeZone(amsterdam).date().addDays(1);
    return Date::fromDateTime(QDateTime(day, QTime(hour, minute), amsterdam));
}

class SnoozeSheetTest : public DemoMailFixture {
protected:
    void SetUp() override
    {
        window.harness.environment.wallClock = [this] {
            return wall.addingSeconds(std::chrono::duration<double>(window.harness.clock.now() - wallSetAt).count());
        };
        DemoMailFixture::SetUp();
    }

    // The wall clock reads `at` from now on.
    void setWall(Date at)
    {
        wall = at;
        wallSetAt = window.harness.clock.now();
    }

    // A read mail of the inbox, selected at 14:00.
    MailSummary selectReadMail()
    {
        show(QStringLiteral("Inbox"));
        const MailSummary chosen = session().mails().at(firstRow(false));
        select({firstRow(false)});
        setWall(tomorrowAt(14, 0));
        return chosen;
    }

    // Ends the hold of the snooze and waits until the snooze list holds the mail: its wake-up time.
    std::optional<Date> recordedUntil(const Id &mail)
    {
        session().commitHeldAction();
        const auto entry = [&]() -> std::optional<Date> {
            for (const SnoozeStore::Entry &each : session().snoozes().entries)
                if (each.mailId == mail)
                    return each.until;
            return std::nullopt;
        };
        waitUntil([&] {
            window.harness.clock.advance(200ms);
            return entry().has_value();
        });
        return entry();
    }

    SnoozeSheet *open() const
    {
        session().setSnoozing(true);
        drainEvents();
        Sheet *sheet = mailView().sheets()->snooze();
        return sheet ? sheet->findChild<SnoozeSheet *>() : nullptr;
    }

    static QStringList titles(const QList<QPushButton *> &buttons)
    {
        QStringList made;
        for (const QPushButton *each : buttons)
            made.append(each->accessibleName());
        return made;
    }


    Date wall = tomorrowAt(14, 0);
    Clock::Duration wallSetAt{};
};

TEST_F(SnoozeSheetTest, OpensOnTheFirstPresetWithThePresetsOfTheMoment)
{
    struct Case {
        const char *name;
        int hour;
        int minute;
        const char *firstTitle;
    };
    const Case cases[] = {
        {"14:00", 14, 0, "Vandaag 17:00"},
        {"15:59", 15, 59, "Vandaag 17:00"},
        {"16:00: no longer today", 16, 0, "Morgen 08:00"},
    };
    show(QStringLiteral("Inbox"));
    select({firstRow(false)});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setWall(tomorrowAt(c.hour, c.minute));
        SnoozeSheet *sheet = open();
        ASSERT_TRUE(sheet);
        const QList<SendLater::Preset> presets = SendLater::presets(session().now(), amsterdam);
        ASSERT_FALSE(presets.isEmpty());
        EXPECT_EQ(presets.first().title, QString::fromUtf8(c.firstTitle));
        EXPECT_EQ(sheet->date(), presets.first().date);
        QStringList expected;
        for (const SendLater::Preset &preset : presets)
            expected.append(preset.title);
        EXPECT_EQ(titles(sheet->presetButtons()), expected);
        const QDateTime first = presets.first().date.toDateTime().toTimeZone(amsterdam);
        EXPECT_EQ(sheet->calendar()->selectedDate(), first.date());
        EXPECT_EQ(sheet->timeField()->time(), first.time());
        EXPECT_EQ(sheet->window()->windowModality(), Qt::WindowModal);
        QTest::keyClick(sheet->window(), Qt::Key_Escape);
        drainEvents();
        EXPECT_FALSE(session().snoozing());
    }

    // The presets are taken again on a change in the sheet: past 16:00, "Vandaag" is gone.
    setWall(tomorrowAt(15, 59));
    SnoozeSheet *sheet = open();
    ASSERT_EQ(titles(sheet->presetButtons()).first(), QStringLiteral("Vandaag 17:00"));
    setWall(tomorrowAt(16, 0));
    sheet->timeField()->setTime(QTime(18, 30));
    EXPECT_EQ(titles(sheet->presetButtons()).first(), QStringLiteral("Morgen 08:00"));
    EXPECT_EQ(sheet->timeField()->time(), QTime(18, 30));
}

TEST_F(SnoozeSheetTest, ThePickerRefusesMomentsBeforeOneMinuteFromNow)
{
    show(QStringLiteral("Inbox"));
    select({firstRow(false)});
    setWall(tomorrowAt(14, 0));
    SnoozeSheet *sheet = open();
    ASSERT_TRUE(sheet);
    const Date bound = tomorrowAt(14, 1);
    EXPECT_EQ(sheet->minimum(), bound);
    const QDate today = bound.toDateTime().toTimeZone(amsterdam).date();
    EXPECT_EQ(sheet->calendar()->minimumDate(), today);

    sheet->calendar()->setSelectedDate(today);
    sheet->timeField()->setTime(QTime(14, 30));
    EXPECT_EQ(sheet->date(), tomorrowAt(14, 30));
    sheet->timeField()->setTime(QTime(13, 0));
    EXPECT_EQ(sheet->date(), bound) << "earlier than a minute from now";
    sheet->calendar()->setSelectedDate(today.addDays(-1));
    EXPECT_GE(sheet->date(), bound);

    // Ten minutes later the bound moves on with the next change in the sheet.
    window.harness.clock.advance(10min);
    sheet->calendar()->setSelectedDate(today);
    sheet->timeField()->setTime(QTime(14, 5));
    EXPECT_EQ(sheet->minimum(), tomorrowAt(14, 11));
    EXPECT_EQ(sheet->date(), tomorrowAt(14, 11));
}

TEST_F(SnoozeSheetTest, EscapeClosesWithoutSnoozingAndReturnSnoozesUntilThePickedMoment)
{
    const MailSummary chosen = selectReadMail();

    SnoozeSheet *sheet = open();
    ASSERT_TRUE(sheet);
    QTest::keyClick(sheet->timeField(), Qt::Key_Escape);
    drainEvents();
    EXPECT_FALSE(session().snoozing());
    EXPECT_FALSE(mailView().sheets()->snooze());
    EXPECT_TRUE(listed(chosen.id));
    EXPECT_FALSE(session().held());

    sheet = open();
    ASSERT_TRUE(sheet);
    sheet->timeField()->setTime(QTime(19, 45));
    const Date picked = sheet->date();
    EXPECT_EQ(picked, tomorrowAt(19, 45));
    EXPECT_TRUE(sheet->snoozeButton()->isDefault());
    QTest::keyClick(sheet->timeField(), Qt::Key_Return);
    drainEvents();
    EXPECT_FALSE(session().snoozing());
    EXPECT_FALSE(mailView().sheets()->snooze());
    EXPECT_FALSE(listed(chosen.id)) << "the mail leaves the list at once";
    ASSERT_TRUE(session().notice());
    EXPECT_TRUE(session().notice()->text.startsWith(QStringLiteral("Terug op "))) << session().notice()->text.toStdString();
    EXPECT_TRUE(session().notice()->canUndo);
    EXPECT_EQ(recordedUntil(chosen.id), picked);
}

TEST_F(SnoozeSheetTest, APresetButtonSnoozesUntilItsMomentAndCloses)
{
    const MailSummary chosen = selectReadMail();
    SnoozeSheet *sheet = open();
    ASSERT_TRUE(sheet);
    ASSERT_FALSE(sheet->presetButtons().isEmpty());
    QTest::mouseClick(sheet->presetButtons().first(), Qt::LeftButton);
    drainEvents();
    EXPECT_FALSE(session().snoozing());
    EXPECT_FALSE(listed(chosen.id));
    ASSERT_TRUE(session().held());
    EXPECT_EQ(recordedUntil(chosen.id), tomorrowAt(17, 0));
}

TEST_F(SnoozeSheetTest, ReturnInTheCalendarSnoozesToo)
{
    const MailSummary chosen = selectReadMail();
    SnoozeSheet *sheet = open();
    ASSERT_TRUE(sheet);
    auto *days = sheet->calendar()->findChild<QAbstractItemView *>();
    ASSERT_TRUE(days);
    const Date picked = sheet->date();
    QTest::keyClick(days, Qt::Key_Return);
    drainEvents();
    EXPECT_FALSE(session().snoozing());
    EXPECT_FALSE(listed(chosen.id));
    EXPECT_EQ(recordedUntil(chosen.id), picked);
}

TEST_F(SnoozeSheetTest, ATimeTypedIntoTheFieldIsTakenWhenTheFieldIsLeft)
{
    // At 14:00 the lower bound is 14:01: a typed "14" (read as 14:00 on its way) must not be refused
    // or reset while the minutes are still to come.
    struct Case {
        const char *typed;
        Date expected;
    };
    const Case cases[] = {
        {"14:32", tomorrowAt(14, 32)},
        {"21:05", tomorrowAt(21, 5)},
        {"13:30", tomorrowAt(14, 1)}, // before the bound: the earliest moment instead
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const MailSummary chosen = selectReadMail();
        SnoozeSheet *sheet = open();
        ASSERT_TRUE(sheet);
        sheet->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet->window()));
        QTimeEdit *field = sheet->timeField();
        // Tabbed into, the field selects its hours, as for a user.
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        QTest::keyClick(field, Qt::Key_Return);
        drainEvents();
        EXPECT_FALSE(session().snoozing());
        EXPECT_EQ(recordedUntil(chosen.id), c.expected);
    }
}

} // namespace
