#include "DovecotAccount.h"

#include "support/TempDir.h"
#include "tuta/TutaBridge.h"

#include <QCoreApplication>
#include <QTemporaryDir>

void beforeApplication()
{
    TutaBridge::registerScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

namespace {

class ICloudWithBridge : public DovecotAccount {};

} // namespace

// A mail from the server, opened as the user sees it: the web client's cleaner gets the shown
// HTML and the loaded inline image, and shows that image from a data: URL.
TEST_F(ICloudWithBridge, OpensAMailWithInlineImagesAndAttachments)
{
    QTemporaryDir profile;
    ASSERT_TRUE(profile.isValid());
    TutaBridge bridge(QStringLiteral(MAVREL_WEB_FOLDER), profile.filePath(QStringLiteral("profile")));
    bool ready = false;
    bridge.onEvent = [&](const TutaBridge::Event &event) { ready = ready || event.kind == TutaBridge::Event::Kind::ready; };
    bridge.start();
    ASSERT_TRUE(waitUntil([&] { return ready; }, std::chrono::seconds(30)));

    seed(QStringLiteral("INBOX"), richMail(QStringLiteral("<brug@x>")));
    const auto mail = account();
    const Id id = ICloudMail::mailId(user(), QStringLiteral("INBOX"), 1);
    const MailDetails outline = runTask(ICloudMail::details(runTask(mail->outline(id)), id, bridge));
    EXPECT_EQ(outline.imagesPending, std::optional<bool>(true));
    EXPECT_FALSE(outline.html.contains(u"data:image/png"));

    const MailDetails shown = runTask(ICloudMail::details(runTask(mail->withImages(id)), id, bridge));
    EXPECT_EQ(shown.imagesPending, std::nullopt);
    EXPECT_TRUE(shown.html.contains(u"data:image/png;base64,iVBORw0KGgo=")) << shown.html.toStdString();
    ASSERT_EQ(shown.attachments.size(), 2);
    EXPECT_EQ(shown.attachments.last().name, u"plan.pdf");
    EXPECT_EQ(runTask(mail->attachment(shown.attachments.last())), QByteArray::fromBase64("JVBERi0xLjQK"));
}
