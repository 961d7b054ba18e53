#include "ActionsSession.h"

// Archive, delete and move: when they are offered, where they go, and the final delete.

namespace {

using namespace std::chrono_literals;

const QString icloudUser = QStringLiteral("ann@icloud.com");

class ArchiveMoveTest : public ActionsSession {
protected:
    Folder icloudFolder(const QString &name, Folder::Kind kind) const
    {
        Folder folder;
        folder.id = ICloudMail::folderId(icloudUser, name);
        folder.name = name;
        folder.kind = kind;
        folder.entries = folder.id.at(0);
        return folder;
    }

    Session::Folders icloudFolders() const
    {
        return {icloudFolder(QStringLiteral("INBOX"), Folder::Kind::inbox), icloudFolder(QStringLiteral("Archive"), Folder::Kind::archive),
            icloudFolder(QStringLiteral("Drafts"), Folder::Kind::draft), icloudFolder(QStringLiteral("Deleted Messages"), Folder::Kind::trash)};
    }

    Folder projecten() const
    {
        for (const Folder &each : session().folders()) {
            if (each.name == QLatin1String("Projecten"))
                return each;
        }
        ADD_FAILURE() << "no Projecten";
        return {};
    }

    QStringList names(const Session::Folders &folders) const
    {
        QStringList found;
        for (const Folder &each : folders)
            found.append(each.name);
        return found;
    }
};

// Which actions the selection is offered, by sign-in state, selection, folder and compose window.
TEST_F(ArchiveMoveTest, PredicatesAndMoveTargets)
{
    using K = Session::State::Kind;
    enum Selection { tuta, icloud, mixed, none };
    struct Case {
        const char *name;
        K state;
        bool saved;
        Selection selection;
        Folder::Kind folderKind;
        bool composing;
        bool acts;
        bool archives;
        QStringList targets; // empty: none
    };
    // The Tuta folders in their order, without the drafts and the scheduled mails.
    const auto tutaWithout = [&](Folder::Kind shown) {
        QStringList names;
        for (const Folder &each : session().folders()) {
            if (each.kind != shown && each.kind != Folder::Kind::draft && each.kind != Folder::Kind::scheduled)
                names.append(each.name);
        }
        return names;
    };
    const QStringList tutaTargets = tutaWithout(Folder::Kind::inbox);
    ASSERT_EQ(tutaTargets.size(), 7);
    const QStringList icloudTargets{"INBOX", "Archive", "Deleted Messages"};
    const QStringList tutaFromArchive = tutaWithout(Folder::Kind::archive);
    const QList<Case> cases{
        {"signed in, Tuta mail", K::loggedIn, true, tuta, Folder::Kind::inbox, false, true, true, tutaTargets},
        {"resuming", K::resuming, true, tuta, Folder::Kind::inbox, false, true, true, tutaTargets},
        {"starting with a saved session", K::starting, true, tuta, Folder::Kind::inbox, false, true, true, tutaTargets},
        {"starting without one", K::starting, false, tuta, Folder::Kind::inbox, false, false, false, tutaTargets},
        {"signed out, Tuta mail", K::loggedOut, false, tuta, Folder::Kind::inbox, false, false, false, tutaTargets},
        {"signed out, iCloud mail", K::loggedOut, false, icloud, Folder::Kind::inbox, false, true, true, icloudTargets},
        {"mixed", K::loggedIn, true, mixed, Folder::Kind::inbox, false, true, true, {}},
        {"in the archive", K::loggedIn, true, tuta, Folder::Kind::archive, false, true, false, tutaFromArchive},
        {"composing", K::loggedIn, true, tuta, Folder::Kind::inbox, true, false, false, tutaTargets},
        {"nothing selected", K::loggedIn, true, none, Folder::Kind::inbox, false, false, false, tutaTargets},
    };
    session().setICloudAccounts({std::make_shared<ICloudMail>(icloudUser, QStringLiteral("pw"))});
    session().setICloudFolders({{icloudUser, icloudFolders()}});
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        const Folder shown = folder(each.folderKind);
        show(shown);
        const MailSummary tutaMail = session().mails().value(0);
        const MailSummary icloudMail = ActionsSession::icloudMail(icloudUser, QStringLiteral("INBOX"), 3);
        Session::Mails list = session().mails();
        list.prepend(icloudMail);
        session().setMails(list);
        const QList<Session::Mails> chosen{{tutaMail}, {icloudMail}, {tutaMail, icloudMail}, {}};
        select(chosen.at(each.selection));
        session().setState(each.state);
        session().hasSavedSession = each.saved;
        session().setCompose(each.composing ? std::optional<Compose>(Compose::new_()) : std::nullopt);
        EXPECT_EQ(session().canActOnSelection(), each.acts);
        EXPECT_EQ(session().canArchive(), each.archives);
        EXPECT_EQ(names(session().moveTargets()), each.targets);
        session().setCompose(std::nullopt);
        session().setState(K::loggedIn);
    }
}

TEST_F(ArchiveMoveTest, ActionsDoNothingWhereTheyAreNotOffered)
{
    // In the archive, archive does nothing.
    show(folder(Folder::Kind::archive));
    select({session().mails().first()});
    session().archiveSelected();
    EXPECT_FALSE(session().held());

    // With a compose window open, nothing does anything.
    show(folder(Folder::Kind::inbox));
    select({session().mails().first()});
    session().setCompose(Compose::new_());
    session().archiveSelected();
    session().deleteSelected();
    session().moveSelected(projecten());
    session().toggleReadSelected();
    EXPECT_FALSE(session().held());
    EXPECT_FALSE(session().confirmFinalDelete());
    session().setCompose(std::nullopt);

    // A target that is no longer offered (the drafts, the shown folder) moves nothing.
    session().moveSelected(folder(Folder::Kind::draft));
    session().moveSelected(folder(Folder::Kind::inbox));
    EXPECT_FALSE(session().held());
    EXPECT_EQ(session().mails().size(), runTask(session().mail->mails(folder(Folder::Kind::inbox), 50)).size());
}

TEST_F(ArchiveMoveTest, DeleteAndMoveReachTheirServerCalls)
{
    const MailSummary deleted = session().mails().at(0);
    select({deleted});
    session().deleteSelected();
    EXPECT_FALSE(session().confirmFinalDelete());
    EXPECT_EQ(noticeText(), QStringLiteral("Verwijderd"));
    session().commitHeldAction();
    const MailSummary moved = session().mails().at(0);
    select({moved});
    session().moveSelected(projecten());
    EXPECT_EQ(noticeText(), QStringLiteral("Verplaatst naar Projecten"));
    session().commitHeldAction();
    ASSERT_TRUE(queuesDone());
    EXPECT_EQ(callsOf(QStringLiteral("trash")), QList<QJsonArray>{QJsonArray{idsArgument({deleted})}});
    ASSERT_EQ(callsOf(QStringLiteral("move")).size(), 1);
    EXPECT_EQ(callsOf(QStringLiteral("move")).first().at(0), idsArgument({moved}));
    EXPECT_TRUE(timed(QStringLiteral("action on server delete (final: false): 1 mail")));
    EXPECT_TRUE(timed(QStringLiteral("action on server move: 1 mail")));
}

TEST_F(ArchiveMoveTest, AFinalDeleteAsksFirstAndActsOnTheMailsAsked)
{
    const Folder trash = folder(Folder::Kind::trash);
    showCounted(trash);
    const MailSummary asked = session().mails().at(0);
    const MailSummary other = session().mails().at(1);
    ASSERT_TRUE(openMail(asked));
    ASSERT_TRUE(stored(asked));
    select({asked});
    session().deleteSelected();
    EXPECT_TRUE(session().confirmFinalDelete());
    EXPECT_TRUE(lists(asked));
    // A click meanwhile changes nothing: the question was about the first mail.
    select({other});
    session().setConfirmFinalDelete(false);
    session().performDelete();
    EXPECT_FALSE(lists(asked));
    EXPECT_TRUE(lists(other));
    session().commitHeldAction();
    ASSERT_TRUE(queuesDone());
    EXPECT_EQ(callsOf(QStringLiteral("deleteFinally")).size(), 1);
    EXPECT_EQ(callsOf(QStringLiteral("deleteFinally")).first().at(0), idsArgument({asked}));
    EXPECT_TRUE(timed(QStringLiteral("action on server delete (final: true): 1 mail")));
    EXPECT_FALSE(stored(asked));
}

TEST_F(ArchiveMoveTest, AFinalDeleteOfSearchHitsDeletesEachFromItsOwnFolder)
{
    const MailSummary inboxMail = session().mails().at(0);
    const Folder trash = folder(Folder::Kind::trash);
    show(trash);
    const MailSummary trashMail = session().mails().at(0);
    session().setSearchResults(Session::Mails{inboxMail, trashMail});
    select({inboxMail, trashMail});
    session().deleteSelected();
    ASSERT_TRUE(session().confirmFinalDelete());
    session().performDelete();
    session().commitHeldAction();
    ASSERT_TRUE(queuesDone());
    EXPECT_EQ(callsOf(QStringLiteral("trash")), QList<QJsonArray>{QJsonArray{idsArgument({inboxMail})}});
    ASSERT_EQ(callsOf(QStringLiteral("deleteFinally")).size(), 1);
    EXPECT_EQ(callsOf(QStringLiteral("deleteFinally")).first().at(0), idsArgument({trashMail}));
}

TEST_F(ArchiveMoveTest, ATutaArchiveKeepsTheStoredBody)
{
    const MailSummary mail = session().mails().at(0);
    ASSERT_TRUE(openMail(mail));
    ASSERT_TRUE(stored(mail));
    select({mail});
    session().archiveSelected();
    session().commitHeldAction();
    ASSERT_TRUE(queuesDone());
    EXPECT_EQ(callsOf(QStringLiteral("archive")).size(), 1);
    EXPECT_TRUE(stored(mail));
}

TEST_F(ArchiveMoveTest, WhileResumingTutaActionsWaitAndAFailedResumeBringsThemBack)
{
    const MailSummary mail = session().mails().at(0);
    session().hasSavedSession = true;
    session().setState(Session::State::Kind::resuming);
    select({mail});
    ASSERT_TRUE(session().canActOnSelection());
    session().archiveSelected();
    session().commitHeldAction();
    advance(2s);
    EXPECT_TRUE(callsOf(QStringLiteral("archive")).isEmpty());
    session().setState(Session::State::Kind::loggedOut);
    advance(200ms);
    ASSERT_TRUE(queuesDone());
    EXPECT_TRUE(lists(mail));
    EXPECT_EQ(noticeText(), QStringLiteral("Archiveren is mislukt. De mail staat weer in de lijst."));
    EXPECT_TRUE(loggedStarting(QStringLiteral("archive failed: Niet ingelogd")));
}

} // namespace
