#include "SMTPTestSupport.h"
#include "async/Spawn.h"
#include "support/NetworkError.h"

#include <gtest/gtest.h>

namespace {

QCoro::Task<> runSend(SMTPClient &client, OutgoingMail mail, QString user, QString password, std::shared_ptr<RunningSend> state)
{
    try {
        co_await client.send(std::move(mail), std::move(user), std::move(password));
    } catch (const SMTPClient::Failure &failure) {
        state->error = failure.description();
        state->errorType = QStringLiteral("failure");
    } catch (const NetworkError &error) {
        state->error = error.description();
        state->errorType = QStringLiteral("network");
    } catch (const std::exception &error) {
        state->error = QString::fromUtf8(error.what());
        state->errorType = QStringLiteral("other");
    }
    state->done = true;
}

} // namespace

std::shared_ptr<RunningSend> startSend(SMTPClient &client, OutgoingMail mail, QString user, QString password)
{
    auto state = std::make_shared<RunningSend>();
    Async::spawn([&client, mail = std::move(mail), user = std::move(user), password = std::move(password), state] {
        return runSend(client, mail, user, password, state);
    });
    return state;
}

std::optional<QString> sendAndWait(SMTPClient &client, OutgoingMail mail, QString user, QString password)
{
    const auto state = startSend(client, std::move(mail), std::move(user), std::move(password));
    EXPECT_TRUE(waitUntil([&] { return state->done; }, std::chrono::seconds(30)));
    return state->error;
}

OutgoingMail sampleMail()
{
    return OutgoingMail({"Jan", "jan@example.nl"}, {{"Piet", "piet@example.nl"}}, {{"", "kees@example.nl"}},
                        {{"", "geheim@example.nl"}}, QStringLiteral("Groet"), QStringLiteral("Hallo\n.\nDoei"),
                        QStringLiteral("<p>Hallo</p>"), {}, std::nullopt);
}
