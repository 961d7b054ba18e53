#include "ActionsSession.h"
#include "ScriptedPanels.h"
#include "model/ArchiveName.h"
#include "platform/Settings.h"
#include "support/Files.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

// Saving attachments into the Nextcloud folder under dated names that never replace a file.

namespace {

// Lowers this process's file size limit for its lifetime, with SIGXFSZ ignored so that a write
// past the limit returns EFBIG instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = std::min(bytes, m_saved.rlim_max);
        m_previous = std::signal(SIGXFSZ, SIG_IGN);
        if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0)
            ADD_FAILURE() << "setrlimit: " << std::strerror(errno);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previous);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_saved{};
    void (*m_previous)(int) = SIG_DFL;
};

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

TEST_F(NextcloudTest, AWriteFailingMidwayLeavesNothingAndTheNextSaveWorks)
{
    // Stored beforehand, so the save itself is the only file written while the limit holds.
    session().settings().setText(QStringLiteral("nextcloudFolder"), nextcloud.path());
    const QByteArray data = runTask(session().mail->download(attachment));
    ASSERT_GE(data.size(), 2);

    {
        const FileSizeLimit limit(rlim_t(data.size() / 2));
        runTask(session().saveToNextcloud(attachment));
    }

    const auto everything = [&] {
        return QDir(nextcloud.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    EXPECT_EQ(everything(), QStringList());
    EXPECT_EQ(noticeText(), QStringLiteral("Mislukt: Schrijven mislukt: ") + QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_TRUE(loggedStarting(QStringLiteral("save to nextcloud failed: Schrijven mislukt")));

    runTask(session().saveToNextcloud(attachment));
    const QString name = ArchiveName::fileName(attachment, mail, QCalendar(), QTimeZone::systemTimeZone());
    EXPECT_EQ(everything(), QStringList{name});
    EXPECT_EQ(noticeText(), QStringLiteral("Bewaard in ") + name);
    QFile kept(nextcloud.filePath(name));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), data);
    EXPECT_EQ(panels->asked.size(), 0);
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
