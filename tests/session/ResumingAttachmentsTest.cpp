#include "SessionHarness.h"
#include "support/RunTask.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

// A Tuta attachment asked for while the saved session is still being resumed: the web client
// prepares the mail's attachments first, and the download follows.

namespace {

using namespace std::chrono_literals;

QCoro::Task<> keepData(QPointer<Session> session, MailAttachment attachment, std::shared_ptr<std::optional<QByteArray>> data)
{
    if (session)
        *data = co_await session->attachmentData(attachment);
}

TEST(ResumingAttachmentsTest, ThePreparationComesBeforeTheDownload)
{
    SessionHarness harness;
    harness.signIn();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    std::optional<MailSummary> withAttachment;
    std::optional<MailAttachment> attachment;
    for (const Folder &folder : runTask(harness.session().mail->folders())) {
        for (const MailSummary &mail : runTask(harness.session().mail->mails(folder, 50))) {
            if (!mail.hasAttachments || attachment)
                continue;
            const MailDetails details = runTask(harness.session().mail->details(mail, false));
            if (!details.attachments.isEmpty()) {
                withAttachment = mail;
                attachment = details.attachments.first();
            }
        }
    }
    ASSERT_TRUE(attachment) << "the demo mailbox has a mail with an attachment";
    harness.stop();

    // The second launch resumes the saved session, slowly.
    harness.readyScript = QStringLiteral("nuvoTest.delay('loginFacade.resumeSession', 1500)");
    Session &session = harness.start();
    ASSERT_TRUE(waitUntil([&] { return session.resumeRunning && session.state() == Session::State::Kind::resuming; }, 60s));
    const QPointer<Session> target(&session);
    session.attachmentsPrepared = Async::TaskHandle::start([target, mail = *withAttachment](CancelToken) -> QCoro::Task<> {
        if (target)
            co_await target->prepareAttachmentsTask(mail);
    }, &session);
    auto data = std::make_shared<std::optional<QByteArray>>();
    Async::spawn([target, file = *attachment, data] { return keepData(target, file, data); }, &session);

    // The preparation looks every 0.2 s whether the account is ready.
    ASSERT_TRUE(waitUntil([&] {
        harness.clock.advance(200ms);
        return data->has_value();
    }, 20s));
    EXPECT_FALSE((*data)->isEmpty());
    EXPECT_EQ(session.state(), Session::State::Kind::loggedIn);
    QStringList order;
    for (const QJsonValue &call : harness.calls()) {
        const QString name = call.toObject().value(QLatin1String("name")).toString();
        if (name == u"prepareAttachments" || name == u"downloadAttachment")
            order << name;
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("prepareAttachments"), QStringLiteral("downloadAttachment")}));
}

} // namespace
