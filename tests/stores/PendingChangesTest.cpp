/*
 * Checks the layer that holds changes made by the user until the mail lists reflect them. A
 * removal or a new read state is recorded first, then reported as done or failed, and lists are
 * passed through it to get what should be shown. Time is handed in as an argument, so the tests
 * move along a fixed clock instead of waiting.
 */
#include "Samples.h"
#include "model/PendingChanges.h"

#include <gtest/gtest.h>

namespace {

using Samples::mail;

const QString inboxKey = QStringLiteral("inbox");
const QString archiveKey = QStringLiteral("archive");
const Date start{700000000.0};

Date after(double seconds)
{
    return start.addingSeconds(seconds);
}

const Id one = {QStringLiteral("L"), QStringLiteral("1")};
const Id two = {QStringLiteral("L"), QStringLiteral("2")};

QList<MailSummary> inboxList()
{
    // The first mail is unread and the second read, so an altered read state would show in a
    // comparison of whole lists.
    MailSummary first = mail(one);
    first.unread = true;
    return {first, mail(two)};
}

QList<Id> ids(const QList<MailSummary> &mails)
{
    QList<Id> result;
    for (const MailSummary &mail : mails)
        result.append(mail.id);
    return result;
}

TEST(PendingChanges, ARemovalHidesTheMailOnlyInListsThatShareAKey)
{
    PendingChanges pending;
    pending.remove({one}, {inboxKey});
    const QList<MailSummary> mails = inboxList();

    // Still hidden after an hour, because the ten second limit only starts with the confirmation.
    EXPECT_EQ(ids(pending.applied(mails, {inboxKey}, after(3600))), QList<Id>{two}) << "no limit while unconfirmed";
    // One key in common is enough: a unified list passes the keys of all its parts, and the
    // removal names just one of them.
    EXPECT_EQ(ids(pending.applied(mails, {inboxKey, QStringLiteral("icloud:a/INBOX")}, start)), QList<Id>{two}) << "unified inbox";
    EXPECT_EQ(ids(pending.applied(mails, {archiveKey}, start)), ids(mails));
    EXPECT_FALSE(pending.isRemoved(one, {}, start));
    EXPECT_FALSE(pending.isRemoved(two, {inboxKey}, start));
}

TEST(PendingChanges, AConfirmedRemovalHoldsForTenSecondsThenIsPurged)
{
    struct Case {
        double at;
        bool removed;
    };
    PendingChanges pending;
    pending.remove({one}, {inboxKey});
    // The second mail was never removed, so confirming it must not create an entry.
    pending.removalDone({one, two}, start);
    EXPECT_FALSE(pending.removals.contains(two));

    // The end is exclusive: 9.9 seconds still hides the mail, 10 does not. A time before the
    // confirmation, as after a clock set back, counts as still hidden.
    for (const Case c : {Case{-5, true}, Case{0, true}, Case{9.9, true}, Case{10, false}, Case{60, false}})
        EXPECT_EQ(pending.isRemoved(one, {inboxKey}, after(c.at)), c.removed) << c.at;

    // With no ids the call confirms nothing and only purges what has expired by the given time.
    pending.removalDone({}, after(9.9));
    EXPECT_TRUE(pending.removals.contains(one));
    pending.removalDone({}, after(10));
    EXPECT_FALSE(pending.removals.contains(one));
}

TEST(PendingChanges, AFailedRemovalIsWithdrawnInAnyState)
{
    PendingChanges pending;
    pending.remove({one, two}, {inboxKey});
    pending.removalDone({one}, start);
    // One removal is already confirmed and the other still open; a failure must bring both mails
    // back.
    pending.removalFailed({one, two});
    EXPECT_EQ(ids(pending.applied(inboxList(), {inboxKey}, start)), ids(inboxList()));
}

TEST(PendingChanges, ANewerReadStateIsSafeFromTheOutcomeOfAnOlderOne)
{
    PendingChanges pending;
    pending.setUnread(false, {one});
    pending.setUnread(true, {one});

    // An outcome names the state it belongs to. These two are about "read" while "unread" is now
    // pending, so neither may settle or drop it; otherwise a late answer would undo the newer
    // choice.
    pending.readDone(false, {one}, start);
    pending.readFailed(false, {one});
    EXPECT_FALSE(pending.readStates.value(one).settled);
    EXPECT_TRUE(pending.applied({mail(one)}, {archiveKey}, after(3600)).first().unread);

    pending.readDone(true, {one}, start);
    // The list has no keys here, yet the state applies: unlike a removal, a read state follows the
    // mail into any list.
    EXPECT_TRUE(pending.applied({mail(one)}, {}, after(9.9)).first().unread);
    EXPECT_FALSE(pending.applied({mail(one)}, {}, after(10)).first().unread) << "expired, not purged: no effect";

    pending.setUnread(false, {two});
    pending.readFailed(false, {two});
    EXPECT_FALSE(pending.readStates.contains(two));
}

TEST(PendingChanges, ListsWithoutPendingMailsComeBackUnchanged)
{
    PendingChanges pending;
    EXPECT_TRUE(pending.applied({}, {inboxKey}, start).isEmpty());
    pending.remove({{QStringLiteral("L"), QStringLiteral("9")}}, {inboxKey});
    pending.setUnread(true, {{QStringLiteral("L"), QStringLiteral("8")}});
    EXPECT_EQ(pending.applied(inboxList(), {inboxKey}, start), inboxList());
}

} // namespace
