#include "ActionsSession.h"
#include "ScriptedPanels.h"
#include "model/ArchiveName.h"
#include "platform/Settings.h"
#include "support/Files.h"

#include <QDir>
#include <QTemporaryDir>

// Saving attachments into the Nextcloud folder under dated names that never replace a file.

namespace {

class NextcloudTest : public ActionsSession {
protected:
    void SetUp() override
    {
        harness.environment.panels = panels;
        ActionsSession::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        for (const MailSummary &each : session().mails()) {
            const MailDetails shown = runTask(session().mail->details(each, false));
            if (!shown.attachments.isEmpty()) {
                mail = each;
                attachment = shown.attachments.first();
                break;
            }
        }
        ASSERT_FALSE(attachment.id.isEmpty());
        session().setSelectedMailIDs({mail.id});
        panels->answer = nextcloud.path();
    }

    QStringList saved() const { return QDir(nextcloud.path()).entryList(QDir::Files, QDir::Name); }

    std::shared_ptr<ScriptedPanels> panels = std::make_shared<ScriptedPanels>();
    QTemporaryDir nextcloud;
    MailSummary mail;
    MailAttachment attachment;
};

TEST_F(NextcloudTest, FirstUseAsksStoresAndSavesTwiceWithoutReplacing)
{
    runTask(session().saveToNextcloud(attachment));

    ASSERT_EQ(panels->asked.size(), 1);
    EXPECT_EQ(panels->asked.first(),
        QStringLiteral("folder:In welke map in Nextcloud wil je bijlagen bewaren?|Kies map|") + QDir::homePath() + QStringLiteral("/Nextcloud"));
    EXPECT_EQ(session().settings().text(QStringLiteral("nextcloudFolder")), nextcloud.path());
    const QString name = ArchiveName::fileName(attachment, mail, QCalendar(), QTimeZone::systemTimeZone());
    EXPECT_EQ(saved(), QStringList{name});
    EXPECT_EQ(noticeText(), QStringLiteral("Bewaard in ") + name);

    runTask(session().saveToNextcloud(attachment));
    EXPECT_EQ(panels->asked.size(), 1); // the stored folder is used
    const QString second = ArchiveName::unique(QUrl::fromLocalFile(nextcloud.filePath(name)), [&](const QUrl &url) {
        return url.fileName() == name;
    }).fileName();
    QStringList both{name, second};
    both.sort();
    QStringList found = saved();
    found.sort();
    EXPECT_EQ(found, both);
    EXPECT_TRUE(second.contains(QStringLiteral(" 2"))) << second.toStdString();
    QFile first(nextcloud.filePath(name));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), runTask(session().mail->download(attachment)));
}

TEST_F(NextcloudTest, AVanishedFolderIsAskedForAgain)
{
    session().settings().setText(QStringLiteral("nextcloudFolder"), nextcloud.filePath(QStringLiteral("weg")));

    runTask(session().saveToNextcloud(attachment));

    EXPECT_EQ(panels->asked.size(), 1);
    EXPECT_EQ(session().settings().text(QStringLiteral("nextcloudFolder")), nextcloud.path());
    EXPECT_EQ(saved().size(), 1);
}

TEST_F(NextcloudTest, OfflineOrCancelledNothingIsCreated)
{
    panels->answer.reset();
    runTask(session().saveToNextcloud(attachment));
    EXPECT_FALSE(session().notice());
    EXPECT_FALSE(session().settings().text(QStringLiteral("nextcloudFolder")));

    panels->answer = nextcloud.path();
    harness.setOnline(false);
    runTask(session().saveToNextcloud(attachment));
    EXPECT_EQ(noticeText(), QStringLiteral("Mislukt: Geen verbinding"));
    EXPECT_TRUE(saved().isEmpty());
    EXPECT_TRUE(loggedStarting(QStringLiteral("save to nextcloud failed: ")));
}

TEST(NextcloudWrite, ANameThatAppearedMeanwhileIsLeftAlone)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("brief.pdf"));
    Session::writeNew(path, QByteArrayLiteral("eerste"));
    EXPECT_THROW(Session::writeNew(path, QByteArrayLiteral("tweede")), Files::Error);
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArrayLiteral("eerste"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

} // namespace
