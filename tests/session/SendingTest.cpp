#include "ActionsSession.h"

// Sending through Tuta: now with a 10-second undo, at a chosen time, and taking a send back.

namespace {

using namespace std::chrono_literals;

QCoro::Task<> keepAnswer(QPointer<Session> session, Compose message, std::shared_ptr<std::optional<std::optional<QString>>> answer)
{
    if (session)
        *answer = co_await session->send(std::move(message), std::nullopt);
}

class SendingTest : public ActionsSession {
protected:
    static Compose message(const QString &to = QStringLiteral("piet@example.org"), const QString &subject = QStringLiteral("Plannen"))
    {
        Compose written = Compose::new_();
        written.to = to;
        written.subject = subject;
        written.text = QStringLiteral("Tot morgen");
        return written;
    }

    // Opens the window with the message and sends it, as the window does.
    std::optional<QString> sendNow(const Compose &written)
    {
        session().setCompose(written);
        return runTask(session().send(written, std::nullopt));
    }

    // Starts a send without waiting for it; the answer lands in the returned value.
    std::shared_ptr<std::optional<std::optional<QString>>> startSend(const Compose &written)
    {
        session().setCompose(written);
        auto answer = std::make_shared<std::optional<std::optional<QString>>>();
        const QPointer<Session> target(&session());
        Async::spawn([target, written, answer] { return keepAnswer(target, written, answer); }, &session());
        return answer;
    }

    bool undoOffered() const { return session().notice() && session().notice()->text == u"Verstuurd" && session().notice()->canUndo; }
};

TEST_F(SendingTest, SendNowOffersUndoForTenSeconds)
{
    EXPECT_EQ(sendNow(message()), std::nullopt);

    EXPECT_EQ(harness.callCount(QStringLiteral("sendMail")), 1);
    EXPECT_FALSE(session().compose());
    EXPECT_FALSE(session().sending());
    EXPECT_TRUE(undoOffered());
    EXPECT_TRUE(session().canUndoSend());
    EXPECT_EQ(session().sentRecipients.entries.size(), 1);
    EXPECT_TRUE(loggedStarting(QStringLiteral("sent (new, 0 attachments, scheduled: 0)")));
    advance(9900ms);
    EXPECT_TRUE(session().canUndoSend());
    advance(100ms);
    EXPECT_FALSE(session().notice());
    EXPECT_FALSE(session().canUndoSend());
}

TEST_F(SendingTest, UndoReopensTheMessageAsSent)
{
    const Compose written = message();
    ASSERT_EQ(sendNow(written), std::nullopt);
    const SentMail sent = session().undoable()->sent;
    advance(4s);

    runTask(session().undoSend());

    const auto undone = callsOf(QStringLiteral("undoSend"));
    ASSERT_EQ(undone.size(), 1);
    EXPECT_EQ(undone.at(0), (QJsonArray{QJsonArray::fromStringList(sent.draftId), QJsonArray::fromStringList(*sent.sendJob)}));
    ASSERT_TRUE(session().compose());
    EXPECT_EQ(session().compose()->id(), written.id());
    EXPECT_EQ(session().compose()->subject, written.subject);
    EXPECT_FALSE(session().notice());
    EXPECT_FALSE(session().undoable());
    EXPECT_TRUE(loggedStarting(QStringLiteral("send undone")));
}

TEST_F(SendingTest, AFailedUndoCountsAsSent)
{
    ASSERT_EQ(sendNow(message()), std::nullopt);
    harness.control(QStringLiteral("failNext"), {QStringLiteral("undoSend"), QStringLiteral("BadRequestError"), QStringLiteral("mail already sent")});

    runTask(session().undoSend());

    EXPECT_FALSE(session().compose());
    EXPECT_FALSE(session().canUndoSend());
    ASSERT_TRUE(session().notice());
    EXPECT_TRUE(session().notice()->text.startsWith(u"Mislukt: ")) << session().notice()->text.toStdString();
}

TEST_F(SendingTest, TwoSendsFiveSecondsApartKeepTheirOwnUndo)
{
    ASSERT_EQ(sendNow(message()), std::nullopt);
    advance(5s);
    ASSERT_EQ(sendNow(message(QStringLiteral("kees@example.org"))), std::nullopt);
    const Id second = session().undoable()->sent.draftId;
    const QUuid secondNotice = session().notice()->id;

    advance(5s);
    ASSERT_TRUE(session().undoable());
    EXPECT_EQ(session().undoable()->sent.draftId, second);
    ASSERT_TRUE(session().notice());
    EXPECT_EQ(session().notice()->id, secondNotice);
    advance(5s);
    EXPECT_FALSE(session().undoable());
    EXPECT_FALSE(session().notice());
}

TEST_F(SendingTest, SendLaterLandsInScheduledWithoutUndo)
{
    const Date at = Date::now().addingSeconds(3600.0 * 26);
    const Compose written = message();
    session().setCompose(written);

    EXPECT_EQ(runTask(session().send(written, at)), std::nullopt);

    EXPECT_FALSE(session().compose());
    EXPECT_FALSE(session().undoable());
    ASSERT_TRUE(session().notice());
    EXPECT_TRUE(session().notice()->text.startsWith(u"Gepland voor ")) << session().notice()->text.toStdString();
    EXPECT_GT(session().notice()->text.size(), QStringLiteral("Gepland voor ").size() + 8);
    EXPECT_FALSE(session().notice()->canUndo);
    const auto scheduled = runTask(session().mail->mails(folder(Folder::Kind::scheduled), 50));
    EXPECT_TRUE(std::any_of(scheduled.begin(), scheduled.end(), [&](const MailSummary &each) { return each.subject == written.subject; }));
    EXPECT_TRUE(loggedStarting(QStringLiteral("sent (new, 0 attachments, scheduled: 1)")));
}

TEST_F(SendingTest, AWrongAddressKeepsTheWindowOpen)
{
    const Compose written = message(QStringLiteral("Jan, piet@example.org"));

    EXPECT_EQ(sendNow(written), QStringLiteral("Een van de adressen klopt niet"));

    EXPECT_FALSE(session().sending());
    ASSERT_TRUE(session().compose());
    EXPECT_EQ(session().compose()->id(), written.id());
    EXPECT_FALSE(session().notice());
    EXPECT_EQ(harness.callCount(QStringLiteral("sendMail")), 0);
    EXPECT_TRUE(loggedStarting(QStringLiteral("send failed: ")));
}

// A window opened while a send ran is neither closed by it nor replaced by an undone send.
TEST_F(SendingTest, WindowsOpenedMeanwhileStay)
{
    harness.control(QStringLiteral("delay"), {QStringLiteral("sendMail"), 300});
    const auto answer = startSend(message());
    ASSERT_TRUE(waitUntil([&] { return session().sending(); }));
    Compose other = message(QStringLiteral("kees@example.org"), QStringLiteral("Ander bericht"));
    session().setCompose(other);
    ASSERT_TRUE(waitUntil([&] { return answer->has_value(); }));
    EXPECT_EQ(**answer, std::nullopt);
    ASSERT_TRUE(session().compose());
    EXPECT_EQ(session().compose()->id(), other.id());

    // The undo offered while that window is open waits until it closes.
    session().setCompose(std::nullopt);
    ASSERT_TRUE(session().undoable());
    const QUuid sent = session().undoable()->compose.id();
    harness.control(QStringLiteral("delay"), {QStringLiteral("undoSend"), 300});
    Async::spawn([&] { return session().undoSend(); }, &session());
    ASSERT_TRUE(waitUntil([&] { return !session().undoable(); }));
    session().setCompose(other);
    ASSERT_TRUE(waitUntil([&] { return harness.callCount(QStringLiteral("undoSend")) == 1; }));
    waitUntil([] { return false; }, 500ms);
    ASSERT_TRUE(session().compose());
    EXPECT_EQ(session().compose()->id(), other.id());
    session().setCompose(std::nullopt);
    ASSERT_TRUE(session().compose());
    EXPECT_EQ(session().compose()->id(), sent);
}

} // namespace
