#include "DovecotAccount.h"

#include <algorithm>
#include <functional>

namespace {

using Counts = std::pair<qint64, qint64>; // messages, unread

// How many values share a text, read through one more copy of it; 0 for a literal, which has
// no count.
int owners(QString text)
{
    const QArrayData *data = text.data_ptr().d_ptr();
    return data ? data->ref_.loadRelaxed() - 1 : 0;
}

QList<int> owners(const QList<Id> &ids)
{
    QList<int> counts;
    for (const Id &id : ids) {
        for (const QString &part : id)
            counts.append(owners(part));
    }
    return counts;
}

QList<int> owners(const Folder &folder)
{
    QList<int> counts = owners(QList<Id>{folder.id});
    counts << owners(folder.name) << owners(folder.entries);
    return counts;
}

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

    // Runs `call`, which takes `ids` and `folders` by value, on an account of its own, and expects
    // every reference count they hold to be as before once that account is gone (while it lives
    // it may keep copies, such as the selected mailbox's name). A copy released twice would free
    // text that its owner still reads.
    void expectCountsKept(const QList<Id> &ids, const QList<Folder> &folders, const std::function<void(ICloudMail &)> &call) const
    {
        const auto counts = [&] {
            QList<int> all = owners(ids);
            for (const Folder &folder : folders)
                all += owners(folder);
            return all;
        };
        const QList<int> before = counts();
        {
            const QList<Id> witness = ids; // the list itself is shared by exactly two
            call(*account());
            EXPECT_FALSE(witness.isDetached());
        }
        EXPECT_TRUE(ids.isDetached());
        EXPECT_EQ(counts(), before);
    }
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

TEST_F(ICloudChanges, CallsKeepTheReferenceCountsOfTheirArguments)
{
    for (int i = 1; i <= 3; ++i)
        seed(QStringLiteral("INBOX"), plainMail(QStringLiteral("Bericht %1").arg(i), QStringLiteral("<%1@x>").arg(i)));
    seed(QStringLiteral("Junk"), plainMail(QStringLiteral("Spam"), QStringLiteral("<spam@x>")));
    const auto mail = account();
    runTask(mail->ownFolder(Folder::laterName()));
    // As the application has them: folders as the server listed them, so their names are counted.
    const QList<Folder> folders = runTask(mail->folders());
    const auto named = [&](const QString &name) { return *std::find_if(folders.begin(), folders.end(), [&](const Folder &f) { return f.name == name; }); };
    const Folder inbox = named(QStringLiteral("INBOX"));
    const Folder archive = named(QStringLiteral("Archive"));
    const Folder trash = named(QStringLiteral("Deleted Messages"));
    const Folder later = named(Folder::laterName());
    for (const Folder &target : {archive, trash, later})
        ASSERT_GT(owners(target.name), 0) << "a literal name would pin nothing";

    const QList<Id> fromTwoFolders{inInbox(1), ICloudMail::mailId(user(), QStringLiteral("Junk"), 1)};
    expectCountsKept(fromTwoFolders, {archive}, [&](ICloudMail &icloud) { runTask(icloud.move(fromTwoFolders, archive)); });
    const QList<Id> deleted{inInbox(2)};
    expectCountsKept(deleted, {inbox, trash}, [&](ICloudMail &icloud) { runTask(icloud.delete_(deleted, inbox, trash)); });
    const QList<Id> snoozed{inInbox(3)};
    expectCountsKept(snoozed, {later}, [&](ICloudMail &icloud) { EXPECT_TRUE(runTask(icloud.snooze(snoozed.first(), later))); });

    EXPECT_EQ(seenElsewhere(archive.name).first, 2);
    EXPECT_EQ(seenElsewhere(trash.name).first, 1);
    EXPECT_EQ(seenElsewhere(later.name).first, 1);
    EXPECT_EQ(seenElsewhere(inbox.name).first, 0);
}
