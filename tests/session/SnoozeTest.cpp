#include "ActionsSession.h"

#include <QDir>
#include <QJsonDocument>

// Snoozing Tuta mails through the stand-in's "Later" and waking them with the one wake alarm,
// which the session sets on its clock; the clock here also notes every delay asked of it.

namespace {

using namespace std::chrono_literals;

// The harness's manual clock, noting the delay of every alarm.
class NotingClock final : public Clock {
public:
    explicit NotingClock(ManualClock &clock) : m_clock(clock) {}

    Duration now() const override { return m_clock.now(); }
    std::unique_ptr<Alarm> schedule(Duration delay, std::function<void()> fire) override
    {
        delays.append(delay);
        return m_clock.schedule(delay, std::move(fire));
    }

    QList<Duration> delays;

private:
    ManualClock &m_clock;
};

class SnoozeTest : public ActionsSession {
protected:
    void beforeStart() override { harness.environment.clock = &noting; }

    // Snoozes one read inbox mail until `after` from now and lets the hold end.
    MailSummary snoozeOne(Clock::Duration after)
    {
        const MailSummary mail = shownWith(false, 1).value(0);
        select({mail});
        until = session().now().addingSeconds(std::chrono::duration<double>(after).count());
        session().snoozeSelected(until);
        return mail;
    }

    void endHold()
    {
        advance(10s);
        EXPECT_TRUE(queuesDone());
        drainEvents();
    }

    std::optional<Folder> later() const
    {
        const auto &all = session().folders();
        const auto found = std::find_if(all.begin(), all.end(), [](const Folder &each) { return each.isLater(); });
        return found == all.end() ? std::nullopt : std::optional<Folder>(*found);
    }

    bool serverHolds(const Folder &in, const MailSummary &mail) const
    {
        const auto all = runTask(session().mail->mails(in, 100));
        return std::any_of(all.begin(), all.end(), [&](const MailSummary &each) { return each.id == mail.id; });
    }

    qsizetype wakeDelays(Clock::Duration delay) const { return noting.delays.count(delay); }

    NotingClock noting{harness.clock};
    Date until;
};

TEST_F(SnoozeTest, ATutaMailWaitsInLaterAndComesBackUnreadAndAnnounced)
{
    ASSERT_FALSE(later());
    const MailSummary mail = snoozeOne(20min);
    EXPECT_FALSE(lists(mail));
    ASSERT_TRUE(session().held());
    ASSERT_TRUE(session().notice());
    EXPECT_TRUE(session().notice()->text.startsWith(QLatin1String("Terug op ")));
    EXPECT_TRUE(session().notice()->canUndo);
    EXPECT_TRUE(session().snoozes().entries.isEmpty());

    endHold();
    // The first snooze made the folder, and the folder list shows it.
    ASSERT_TRUE(later());
    EXPECT_EQ(callsOf(QStringLiteral("move")).size(), 1);
    EXPECT_TRUE(serverHolds(*later(), mail));
    ASSERT_EQ(session().snoozes().entries.size(), 1);
    const SnoozeStore::Entry entry = session().snoozes().entries.first();
    EXPECT_EQ(entry.mailId, mail.id);
    EXPECT_EQ(entry.until, until);
    EXPECT_FALSE(entry.messageId);
    EXPECT_TRUE(session().wakeTimer);

    // The file holds the list as a plain JSON array; a Tuta entry has no Message-ID.
    QFile file(harness.environment.snoozeFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).array(),
        (QJsonArray{QJsonObject{{QStringLiteral("mailId"), QJsonArray::fromStringList(mail.id)}, {QStringLiteral("until"), until.secondsSince2001}}}));

    // Not yet: the alarm of 300 s finds nothing due.
    advance(300s);
    EXPECT_TRUE(harness.notifier->posted.isEmpty());
    EXPECT_EQ(session().snoozes().entries.size(), 1);

    ASSERT_TRUE(advanceUntil([&] { return !harness.notifier->posted.isEmpty(); }, 300s));
    ASSERT_TRUE(waitUntil([&] { return session().snoozes().entries.isEmpty(); }));
    EXPECT_GE(session().now(), until);
    // The live report of the mail's return announces it again, which the desktop's notifier
    // drops as a repeat within the minute; the recording one keeps both.
    for (const MailSummary &posted : harness.notifier->posted)
        EXPECT_EQ(posted.id, mail.id);
    EXPECT_TRUE(harness.notifier->posted.first().unread);
    EXPECT_TRUE(serverHolds(folder(Folder::Kind::inbox), mail));
    EXPECT_FALSE(serverHolds(*later(), mail));
    EXPECT_TRUE(logged(QStringLiteral("woke snoozed mails")));
    // No snoozes, no alarm.
    EXPECT_FALSE(session().wakeTimer);
}

TEST_F(SnoozeTest, UndoInTheHoldMovesAndRecordsNothing)
{
    const MailSummary mail = snoozeOne(1h);
    advance(5s);
    session().undoHeldAction();
    EXPECT_TRUE(lists(mail));
    endHold();
    advance(1min);
    EXPECT_TRUE(callsOf(QStringLiteral("move")).isEmpty());
    EXPECT_FALSE(later());
    EXPECT_TRUE(session().snoozes().entries.isEmpty());
    EXPECT_FALSE(session().wakeTimer);
}

TEST_F(SnoozeTest, InsideLaterASnoozeOnlyGivesTheMailsANewDate)
{
    const MailSummary mail = snoozeOne(1h);
    endHold();
    ASSERT_TRUE(later());
    show(*later());
    ASSERT_TRUE(lists(mail));
    select({mail});
    harness.control(QStringLiteral("clearCalls"));
    const Date redated = session().now().addingSeconds(2 * 3600);
    session().snoozeSelected(redated);
    drainEvents();
    EXPECT_FALSE(session().held());
    EXPECT_FALSE(session().notice());
    EXPECT_TRUE(lists(mail));
    ASSERT_TRUE(waitUntil([&] { return session().snoozes().until(mail.id) == redated; }));
    EXPECT_EQ(session().snoozes().entries.size(), 1);
    EXPECT_TRUE(callsOf(QStringLiteral("move")).isEmpty());
}

TEST_F(SnoozeTest, AFortyFiveMinuteSnoozeIsReachedInStepsOf300Seconds)
{
    const MailSummary mail = snoozeOne(45min);
    endHold();
    ASSERT_EQ(session().snoozes().entries.size(), 1);
    session().icloudPoll.reset(); // the iCloud poll's alarms are of 300 s too
    noting.delays.clear();
    // Recorded when the hold ended, 10 s in: 2690 s to go, so nine alarms of 300 s (the first
    // set before the count began), then one of 290 s.
    for (int step = 1; step <= 8; ++step) {
        advance(300s);
        EXPECT_EQ(wakeDelays(300s), std::min(step, 7));
        EXPECT_TRUE(harness.notifier->posted.isEmpty());
    }
    EXPECT_EQ(wakeDelays(290s), 1);
    advance(289s);
    EXPECT_EQ(session().snoozes().entries.size(), 1);
    advance(1s);
    ASSERT_TRUE(waitUntil([&] { return !harness.notifier->posted.isEmpty(); }));
    EXPECT_EQ(harness.notifier->posted.first().id, mail.id);
}

TEST_F(SnoozeTest, ADueTimeIsWokenAfterOneSecond)
{
    const MailSummary mail = snoozeOne(1s);
    noting.delays.clear();
    endHold();
    EXPECT_TRUE(noting.delays.contains(1s));
    ASSERT_TRUE(advanceUntil([&] { return !harness.notifier->posted.isEmpty(); }, 1s));
    EXPECT_EQ(harness.notifier->posted.first().id, mail.id);
}

TEST_F(SnoozeTest, SignedOutDueTutaRecordsWait)
{
    const MailSummary mail = snoozeOne(5min);
    endHold();
    runTask(session().logout());
    advance(10min);
    EXPECT_EQ(session().snoozes().entries.size(), 1);
    EXPECT_TRUE(harness.notifier->posted.isEmpty());
    // Kept due entries retry about once a second.
    EXPECT_GE(wakeDelays(1s), 1);
}

TEST_F(SnoozeTest, TheNoticeNamesTheMomentAsTheUserSaysIt)
{
    // Tuesday 5 January 2027, 08:00 in Amsterdam.
    const Date at = Date::fromDateTime(QDateTime::fromString(QStringLiteral("2027-01-05T07:00:00Z"), Qt::ISODate));
    select({shownWith(false, 1).value(0)});
    session().snoozeSelected(at);
    ASSERT_TRUE(session().notice());
    EXPECT_EQ(session().notice()->text, QStringLiteral("Terug op dinsdag 5 jan 08:00"));
    session().undoHeldAction();

    select(shownWith(false, 2));
    session().snoozeSelected(at);
    ASSERT_TRUE(session().notice());
    EXPECT_EQ(session().notice()->text, QStringLiteral("2 mails terug op dinsdag 5 jan 08:00"));
    session().undoHeldAction();
}

// A suspend: the wall clock went on while the session's alarms stood still.
class SnoozeOverASuspendTest : public SnoozeTest {
protected:
    void beforeStart() override
    {
        SnoozeTest::beforeStart();
        const auto manual = harness.environment.wallClock;
        harness.environment.wallClock = [this, manual] { return manual().addingSeconds(slept); };
    }

    double slept = 0;
};

TEST_F(SnoozeOverASuspendTest, TheWakeOfTheMachineSetsTheAlarmAnew)
{
    const MailSummary mail = snoozeOne(20min);
    endHold();
    EXPECT_EQ(noting.delays.last(), 300s);
    slept = 3600;
    noting.delays.clear();
    session().macDidWake();
    EXPECT_EQ(noting.delays.value(0), 1s);
    ASSERT_TRUE(advanceUntil([&] { return !harness.notifier->posted.isEmpty(); }, 1s));
    EXPECT_EQ(harness.notifier->posted.first().id, mail.id);
}

class SnoozeOfARemovedAccountTest : public SnoozeTest {
protected:
    void beforeStart() override
    {
        SnoozeTest::beforeStart();
        QDir().mkpath(harness.environment.dataFolder);
        SnoozeStore stored(harness.environment.snoozeFile());
        stored.snooze(ICloudMail::mailId(QStringLiteral("weg@voorbeeld.nl"), SnoozeStore::folderName(), 7), Date::now().addingSeconds(-60),
            QStringLiteral("<7@voorbeeld.nl>"));
    }
};

TEST_F(SnoozeOfARemovedAccountTest, IsDroppedWithoutAWord)
{
    ASSERT_EQ(session().snoozes().entries.size(), 1);
    runTask(session().wakeSnoozed());
    EXPECT_TRUE(session().snoozes().entries.isEmpty());
    EXPECT_TRUE(SnoozeStore(harness.environment.snoozeFile()).entries.isEmpty());
    EXPECT_TRUE(harness.notifier->posted.isEmpty());
    EXPECT_FALSE(logged(QStringLiteral("icloud: woke a snoozed mail")));
    EXPECT_FALSE(session().wakeTimer);
}

} // namespace
