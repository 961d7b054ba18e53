#include "Session.h"

#include "ErrorText.h"
#include "async/Sleep.h"
#include "feed/FeedServer.h"
#include "model/BodyStore.h"
#include "platform/Badge.h"
#include "platform/Notifier.h"
#include "support/Logging.h"

#include <QDir>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto resumeRetryDelay = 15s;

const QString expiredText = QStringLiteral("Je sessie is verlopen. Log opnieuw in.");

bool anyOf(const QString &text, std::initializer_list<const char *> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char *name) { return text.contains(QLatin1String(name)); });
}

} // namespace

QString Session::message(const QString &description)
{
    if (anyOf(description, {"NotAuthenticatedError", "BadRequestError"}))
        return QStringLiteral("E-mailadres of wachtwoord klopt niet.");
    if (description.contains(QLatin1String("ConnectionError")))
        return QStringLiteral("Geen verbinding met Tuta.");
    return description;
}

QString Session::message(const std::exception &error)
{
    if (const auto *described = dynamic_cast<const DescribedError *>(&error))
        return message(described->description());
    return message(QString::fromUtf8(error.what()));
}

QString Session::message(const std::exception_ptr &error)
{
    return message(errorText(error));
}

QCoro::Task<> Session::resume()
{
    if (resumeRunning)
        co_return;
    resumeRunning = true;
    const QPointer<Session> self(this);

    std::optional<QJsonObject> credentials;
    try {
        credentials = m_keychain.session();
    } catch (const Keychain::ReadError &error) {
        // Unknown is not absent: the item stays for a later start.
        qCWarning(logSession, "resume failed: %s", qUtf8Printable(error.description()));
        setState(State::Kind::loggedOut);
        resumeRunning = false;
        co_return;
    }
    if (!credentials) {
        setState(State::Kind::loggedOut);
        resumeRunning = false;
        co_return;
    }

    setState(State::Kind::resuming);
    std::exception_ptr failure;
    try {
        co_await mail->resume(*credentials);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;

    if (!failure) {
        launch->lap(QStringLiteral("session"));
        ++m_signInGeneration;
        setState(State::Kind::loggedIn);
        co_await loadFolders();
        if (self)
            resumeRunning = false;
        co_return;
    }

    const QString text = errorText(failure);
    qCWarning(logSession, "resume failed: %s", qUtf8Printable(text));
    if (anyOf(text, {"NotAuthenticatedError", "SessionExpiredError", "Sessie kon niet"})) {
        m_keychain.deleteSession();
        setError(expiredText);
        setState(State::Kind::loggedOut);
    } else if (anyOf(text, {"ConnectionError", "ServiceUnavailable"}) || !network->isOnline()) {
        scheduleResumeRetry();
    } else {
        setError(message(text));
        setState(State::Kind::loggedOut);
    }
    resumeRunning = false;
}

void Session::scheduleResumeRetry()
{
    if (resumeRetry)
        resumeRetry->cancel();
    const QPointer<Session> self(this);
    resumeRetry = Task::start([self](CancelToken token) -> QCoro::Task<> {
        if (self)
            co_await self->resumeAfter(token);
    }, this);
}

QCoro::Task<> Session::resumeAfter(CancelToken token)
{
    const QPointer<Session> self(this);
    try {
        co_await Async::sleepFor(resumeRetryDelay, token, clock());
    } catch (const CancelledError &) {
    }
    if (token.isCancelled() || !self || m_state != State::Kind::resuming)
        co_return;
    co_await resume();
}

QCoro::Task<> Session::login(QString address, QString password)
{
    const QPointer<Session> self(this);
    setState(State::Kind::loggingIn);
    setError(std::nullopt);

    QJsonObject credentials;
    std::exception_ptr failure;
    try {
        credentials = co_await mail->login(address, password);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;

    if (failure) {
        const QString text = message(failure);
        setError(text);
        qCWarning(logSession, "login failed: %s", qUtf8Printable(text));
        setState(State::Kind::loggedOut);
        co_return;
    }
    m_keychain.saveSession(credentials);
    ++m_signInGeneration;
    setState(State::Kind::loggedIn);
    co_await loadFolders();
}

QCoro::Task<> Session::logout()
{
    const QPointer<Session> self(this);
    // Whatever still runs for this sign-in must not write it back.
    ++m_signInGeneration;
    if (m_reloadTask) {
        m_reloadTask->cancel();
        setReloadTask(std::nullopt);
    }
    if (fetchAheadTask) {
        fetchAheadTask->cancel();
        fetchAheadTask.reset();
    }
    // The next account must not see this one's search.
    endSearch();

    commitHeldAction();
    std::optional<QJsonObject> credentials;
    try {
        credentials = m_keychain.session();
    } catch (const Keychain::ReadError &error) {
        qCWarning(logSession, "logout: saved session unreadable: %s", qUtf8Printable(error.description()));
    }
    co_await mail->logout(credentials);
    if (!self)
        co_return;
    m_keychain.deleteSession();
    badge().setLabel(std::nullopt);
    notifier->removeAllDelivered();
    setUnreadCounters({});
    removeTempFolder();
    if (feedServer) {
        feedServer->stop();
        feedServer.reset();
    }
    setFolders({});
    setMails({});
    selectFolder(std::nullopt);
    cache.forgetTuta();
    saveCache();
    co_await bodies->forget(QStringLiteral("tuta"));
    if (!self)
        co_return;
    launchMeasured = false;
    setState(State::Kind::loggedOut);
}

void Session::removeTempFolder()
{
    QDir(tempFolder).removeRecursively();
}
