#include "ActionsSession.h"
#include "FakeUrlHandlers.h"
#include "model/ThingsTask.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrlQuery>

// Mail links: copied in two forms, handed to Things, and opened back into their folder.

namespace {

class LinksTest : public ActionsSession {
protected:
    void SetUp() override
    {
        ActionsSession::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        listedMail = session().mails().at(0);
        select({listedMail});
    }

    static bool carriesMessageId(const QUrl &link) { return QUrlQuery(link).hasQueryItem(QStringLiteral("m")); }

    FakeUrlHandlers handlers{{QStringLiteral("things")}};
    MailSummary listedMail;
};

class LinksWithoutThingsTest : public LinksTest {
};

TEST_F(LinksTest, CopyPutsTheMarkdownAndTheURLOnTheClipboard)
{
    runTask(session().copyLink());

    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    ASSERT_EQ(copied->urls().size(), 1);
    const QUrl link = copied->urls().first();
    EXPECT_EQ(MailLink::mailId(link), listedMail.id);
    EXPECT_TRUE(carriesMessageId(link)) << link.toString().toStdString();
    EXPECT_EQ(copied->text(), MailLink::markdown(listedMail.subject, link));
    EXPECT_EQ(noticeText(), QStringLiteral("Link gekopieerd"));
}

TEST_F(LinksTest, WithoutTheMessageIdTheLinkStillNamesTheMail)
{
    harness.control(QStringLiteral("failNext"), {QStringLiteral("mailInfo"), QStringLiteral("ConnectionError"), QStringLiteral("offline")});
    const auto tuta = runTask(session().link(listedMail));
    ASSERT_TRUE(tuta);
    EXPECT_EQ(MailLink::mailId(*tuta), listedMail.id);
    EXPECT_FALSE(carriesMessageId(*tuta));

    // An iCloud mail whose account is gone.
    const MailSummary icloud = icloudMail(QStringLiteral("weg@icloud.com"), QStringLiteral("INBOX"), 9);
    const auto gone = runTask(session().link(icloud));
    ASSERT_TRUE(gone);
    EXPECT_EQ(MailLink::icloudTarget(*gone).value_or(MailLink::ICloudTarget()).uid, 9u);
    EXPECT_FALSE(carriesMessageId(*gone));
}

TEST_F(LinksTest, ThingsGetsTheTask)
{
    runTask(session().makeThingsTask());

    ASSERT_EQ(handlers.opened.size(), 1);
    EXPECT_EQ(handlers.opened.first().scheme(), QStringLiteral("things"));
    EXPECT_EQ(handlers.opened.first(), ThingsTask::url(listedMail, runTask(session().link(listedMail))));
    EXPECT_FALSE(session().notice());
}

TEST_F(LinksWithoutThingsTest, ThingsMissingIsSaid)
{
    handlers.opened.clear();
    FakeUrlHandlers none{{}};
    runTask(session().makeThingsTask());

    EXPECT_TRUE(none.opened.isEmpty());
    EXPECT_EQ(noticeText(), QStringLiteral("Things is niet geïnstalleerd"));
}

TEST_F(LinksTest, ALinkOpensItsMailInItsFolder)
{
    const Folder archive = folder(Folder::Kind::archive);
    const Session::Mails archived = runTask(session().mail->mails(archive, 50));
    ASSERT_FALSE(archived.isEmpty());
    // A label holding the mail comes first in the sidebar: the folder is chosen all the same.
    Folder label = archive;
    label.kind = Folder::Kind::label;
    label.name = QStringLiteral("Belangrijk");
    Session::Folders folders = session().folders();
    folders.prepend(label);
    session().setFolders(folders);

    runTask(session().openMailLink(archived.first().id));

    EXPECT_EQ(session().selectedFolder(), archive);
    ASSERT_TRUE(session().pendingMail());
    EXPECT_EQ(session().pendingMail()->id, archived.first().id);
}

TEST_F(LinksTest, ALinkToTheShownFolderReloadsIt)
{
    const Folder inbox = folder(Folder::Kind::inbox);
    const MailSummary wanted = session().mails().at(2);
    const qsizetype loads = harness.callCount(QStringLiteral("restInterface.loadRange"));

    runTask(session().openMailLink(wanted.id));

    EXPECT_EQ(session().selectedFolder(), inbox);
    EXPECT_GT(harness.callCount(QStringLiteral("restInterface.loadRange")), loads);
    EXPECT_EQ(session().selectedMailIDs(), Session::IdSet{wanted.id});
}

TEST_F(LinksTest, ALinkToAMissingMailSaysSo)
{
    const Session::IdSet before = session().selectedMailIDs();
    runTask(session().openMailLink(Id{QStringLiteral("nergens"), QStringLiteral("niets")}));

    EXPECT_EQ(noticeText(), QStringLiteral("Deze mail bestaat niet meer"));
    EXPECT_TRUE(loggedStarting(QStringLiteral("open link failed: ")));
    EXPECT_EQ(session().selectedMailIDs(), before);
}

} // namespace
