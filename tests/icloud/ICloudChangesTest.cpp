#include "DovecotAccount.h"

namespace {

using Counts = std::pair<qint64, qint64>; // messages, unread

class ICloudChanges : public DovecotAccount {
protected:
    // What another client sees: the message count and unread count of a mailbox.
    Counts seenElsewhere(const QString &name) const
    {
        const auto client = otherSession();
        const qint64 unread = runTask(client->unseen(name));
        const qint64 count = runTask(client->select(name));
        runTask(client->logout());
        return {count, unread};
    }

    Id inInbox(quint32 uid) const { return ICloudMail::mailId(user(), QStringLiteral("INBOX"), uid); }
};

} // namespace

TEST_F(ICloudChanges, ReadStateAndMovesSeenByAnotherSession)
{
    for (int i = 1; i <= 3; ++i)
        seed(QStringLiteral("INBOX"), plainMail(QStringLiteral("Bericht %1").arg(i), QStringLiteral("<%1@x>").arg(i)));
    const auto mail = account();
    const QList<Id> ids{inInbox(1), inInbox(3), {QStringLiteral("tuta"), QStringLiteral("1")}};

    runTask(mail->setUnread(false, ids));
    EXPECT_EQ(seenElsewhere(QStringLiteral("INBOX")), Counts(3, 1));
    runTask(mail->setUnread(true, {inInbox(3)}));
    EXPECT_EQ(seenElsewhere(QStringLiteral("INBOX")), Counts(3, 2));
    runTask(mail->setUnread(true, {})); // nothing to send

    runTask(mail->move(ids, folder(QStringLiteral("Archive"), Folder::Kind::archive)));
    EXPECT_EQ(seenElsewhere(QStringLiteral("INBOX")).first, 1);
    EXPECT_EQ(seenElsewhere(QStringLiteral("Archive")).first, 2);
}

TEST_F(ICloudChanges, DeleteMovesToTrashOrExpunges)
{
    for (int i = 1; i <= 3; ++i)
        seed(QStringLiteral("INBOX"), plainMail(QStringLiteral("Bericht %1").arg(i), QStringLiteral("<%1@x>").arg(i)));
    seed(QStringLiteral("Junk"), plainMail(QStringLiteral("Spam"), QStringLiteral("<spam@x>")));
    const auto mail = account();
    const Folder trash = folder(QStringLiteral("Deleted Messages"), Folder::Kind::trash);

    runTask(mail->delete_({inInbox(1)}, inbox(), trash));
    EXPECT_EQ(seenElsewhere(QStringLiteral("Deleted Messages")).first, 1);
    runTask(mail->delete_({inInbox(2)}, inbox(), std::nullopt)); // no trash known: gone for good
    EXPECT_EQ(seenElsewhere(QStringLiteral("Deleted Messages")).first, 1);
    EXPECT_EQ(seenElsewhere(QStringLiteral("INBOX")).first, 1);
    // From spam and from the trash itself, always for good, even with a trash folder given.
    runTask(mail->delete_({ICloudMail::mailId(user(), QStringLiteral("Junk"), 1)}, folder(QStringLiteral("Junk"), Folder::Kind::spam), trash));
    runTask(mail->delete_({ICloudMail::mailId(user(), QStringLiteral("Deleted Messages"), 1)}, trash, trash));
    EXPECT_EQ(seenElsewhere(QStringLiteral("Junk")).first, 0);
    EXPECT_EQ(seenElsewhere(QStringLiteral("Deleted Messages")).first, 0);
}

TEST_F(ICloudChanges, SnoozeAndWake)
{
    const QString messageId = QStringLiteral("<slaap@x>");
    seed(QStringLiteral("INBOX"), plainMail(QStringLiteral("Later lezen"), messageId), QStringLiteral("(\\Seen)"));
    const auto mail = account();
    const Folder later = runTask(mail->ownFolder(Folder::laterName()));
    seed(later.name, plainMail(QStringLiteral("Oudere kopie"), messageId)); // UID 1 there

    const auto snoozed = runTask(mail->snooze(inInbox(1), later));
    ASSERT_TRUE(snoozed);
    EXPECT_EQ(snoozed->id, ICloudMail::mailId(user(), later.name, 2)); // the copy just moved, not the older one
    EXPECT_EQ(snoozed->messageId, messageId);
    EXPECT_EQ(seenElsewhere(QStringLiteral("INBOX")).first, 0);

    const auto woken = runTask(mail->wake(messageId, later, inbox()));
    ASSERT_TRUE(woken);
    EXPECT_TRUE(woken->unread);
    EXPECT_EQ(woken->id[0], ICloudMail::idPrefix() + user() + u"/INBOX"_qs);
    EXPECT_EQ(seenElsewhere(QStringLiteral("INBOX")), Counts(2, 2)); // both copies, unread
    EXPECT_EQ(seenElsewhere(later.name).first, 0);
    EXPECT_EQ(runTask(mail->wake(messageId, later, inbox())), std::nullopt); // nothing left to wake
}

TEST_F(ICloudChanges, SnoozeWithoutMessageIdMovesNothing)
{
    seed(QStringLiteral("INBOX"), "From: ann@example.com\r\nSubject: Zonder id\r\n\r\nTekst\r\n");
    seed(QStringLiteral("INBOX"), plainMail(QStringLiteral("Leeg id"), QString()));
    const auto mail = account();
    const Folder later = runTask(mail->ownFolder(Folder::laterName()));
    EXPECT_EQ(runTask(mail->snooze(inInbox(1), later)), std::nullopt);
    EXPECT_EQ(runTask(mail->snooze(inInbox(2), later)), std::nullopt);
    EXPECT_EQ(runTask(mail->wake(QStringLiteral("  "), later, inbox())), std::nullopt);
    EXPECT_EQ(seenElsewhere(QStringLiteral("INBOX")).first, 2);
}
