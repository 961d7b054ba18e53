#include "ActionsSession.h"
#include "FakeUrlHandlers.h"
#include "ScriptedPanels.h"

#include <QDir>
#include <QFileInfo>

// Attachments: their copies in the run's folder, opening, previewing and saving them.

namespace {

class AttachmentFilesTest : public ActionsSession {
protected:
    void SetUp() override
    {
        harness.environment.panels = panels;
        ActionsSession::SetUp();
    }

    // The first listed mail with an attachment, and that attachment.
    std::pair<MailSummary, MailAttachment> withAttachment()
    {
        for (const MailSummary &each : session().mails()) {
            const MailDetails shown = runTask(session().mail->details(each, false));
            if (!shown.attachments.isEmpty())
                return {each, shown.attachments.first()};
        }
        ADD_FAILURE() << "no mail with an attachment";
        return {};
    }

    std::shared_ptr<ScriptedPanels> panels = std::make_shared<ScriptedPanels>();
    FakeUrlHandlers handlers{{}};
};

TEST_F(AttachmentFilesTest, CopiesStayInsideTheRunsFolder)
{
    const QString root = session().tempFolder;
    const QString longName = QString(300, u'a') + QStringLiteral(".pdf");
    struct Case {
        Id id;
        QString name;
        QString path; // relative to the folder
    };
    const QList<Case> cases{
        {{"lijst", "7"}, "a/b.pdf", "lijst-7/a-b.pdf"},
        {{"lijst", "7"}, "", "lijst-7/bijlage"},
        {{"icloud:ann@icloud.com/INBOX/3", "1"}, "foto.jpg", "icloud:ann@icloud.com/INBOX/3-1/foto.jpg"},
        {{"..", ".."}, "..", "..-../bijlage"},
        {{"../../etc", "x"}, "passwd", "etc-x/passwd"},
        {{"./.", "."}, ".", ".-./bijlage"},
        {{"lijst", "7"}, longName, "lijst-7/" + QString(251, u'a') + ".pdf"},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name.left(40).toStdString());
        MailAttachment attachment;
        attachment.id = each.id;
        attachment.name = each.name;
        const auto path = session().tempCopyPath(attachment);
        ASSERT_TRUE(path);
        EXPECT_EQ(*path, root + u'/' + each.path);
        EXPECT_TRUE(path->startsWith(root + u'/'));
        EXPECT_LE(QFileInfo(*path).fileName().toUtf8().size(), 255);
    }
}

TEST_F(AttachmentFilesTest, PreviewWritesAPrivateCopyAgainEveryTime)
{
    const auto [mail, attachment] = withAttachment();
    harness.control(QStringLiteral("clearCalls"));

    runTask(session().previewAttachment(attachment));
    ASSERT_TRUE(session().quickLook());
    const QString copy = session().quickLook()->toLocalFile();
    EXPECT_TRUE(copy.startsWith(session().tempFolder + u'/'));
    const QByteArray bytes = runTask(session().mail->download(attachment));
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    EXPECT_EQ(QFileInfo(copy).permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(QFileInfo(session().tempFolder).permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);

    session().setQuickLook(std::nullopt);
    runTask(session().previewAttachment(attachment));
    EXPECT_EQ(session().quickLook()->toLocalFile(), copy);
    EXPECT_EQ(harness.callCount(QStringLiteral("downloadAttachment")), 3);
}

TEST_F(AttachmentFilesTest, OfflineATutaAttachmentFailsAtOnce)
{
    const auto [mail, attachment] = withAttachment();
    harness.control(QStringLiteral("clearCalls"));
    harness.setOnline(false);

    runTask(session().previewAttachment(attachment));

    EXPECT_EQ(noticeText(), QStringLiteral("Mislukt: Geen verbinding"));
    EXPECT_FALSE(session().quickLook());
    EXPECT_EQ(harness.callCount(QStringLiteral("downloadAttachment")), 0);
    EXPECT_TRUE(loggedStarting(QStringLiteral("download failed: ")));
}

TEST_F(AttachmentFilesTest, OpenRefusesWhatWouldRun)
{
    auto [mail, attachment] = withAttachment();
    attachment.name = QStringLiteral("start.desktop");

    runTask(session().openAttachment(attachment));

    EXPECT_EQ(noticeText(), QStringLiteral("Mislukt: Dit soort bijlage opent Mavrel niet"));
    EXPECT_TRUE(handlers.opened.isEmpty());
    EXPECT_TRUE(Session::runsWhenOpened(QStringLiteral("/tmp/x.sh")));
    EXPECT_FALSE(Session::runsWhenOpened(QStringLiteral("/tmp/nergens.pdf")));
}

TEST_F(AttachmentFilesTest, ACancelledSavePanelDownloadsNothing)
{
    auto [mail, attachment] = withAttachment();
    attachment.name = QStringLiteral("map/brief.pdf");
    harness.control(QStringLiteral("clearCalls"));

    runTask(session().saveAttachment(attachment));
    EXPECT_EQ(panels->asked, QStringList{QStringLiteral("save:map-brief.pdf")});
    EXPECT_EQ(harness.callCount(QStringLiteral("downloadAttachment")), 0);
    EXPECT_FALSE(session().notice());
}

} // namespace
