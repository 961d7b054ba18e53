// The server side of the optimistic actions: one serial queue per account, a wait until the
// account can take the work, and putting the mails back when the server refuses it.
#include "Session.h"

#include "ErrorText.h"
#include "async/Sleep.h"
#include "model/BodyStore.h"
#include "support/Logging.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto readyPoll = 200ms;

} // namespace

void Session::enqueueServerAction(const Mails &mails, ServerOperation server, bool final, const QString &verb,
    const Folder &folder, const std::optional<Folder> &counted, const QString &label)
{
    const QHash<QString, Mails> groups = byAccount(mails);
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        Removal removal;
        removal.mails = group.value();
        removal.server = server;
        removal.final = final;
        removal.verb = verb;
        removal.folder = folder;
        removal.counted = counted;
        removal.label = label;
        removal.signedIn = currentSignIn();
        // The queue runs the step only while the session lives.
        enqueue(group.key(), [this, removal] { return runServerAction(removal); });
    }
}

void Session::enqueue(const QString &key, std::function<QCoro::Task<>()> step)
{
    std::optional<Task> previous;
    if (const auto found = actionQueues.constFind(key); found != actionQueues.cend())
        previous = *found;
    ++runningActions;
    const QPointer<Session> self(this);
    const Task task = Task::start([self, previous, step](CancelToken) -> QCoro::Task<> {
        if (self)
            co_await self->actionQueueTask(previous, step);
    }, this);
    actionQueues.insert(key, task);
}

QCoro::Task<> Session::actionQueueTask(std::optional<Task> previous, std::function<QCoro::Task<>()> step)
{
    const QPointer<Session> self(this);
    if (previous)
        co_await previous->wait();
    if (!self)
        co_return;
    co_await step();
    if (self)
        --runningActions;
}

std::optional<quint64> Session::currentSignIn() const
{
    if (m_state == State::Kind::loggedIn)
        return m_signInGeneration;
    return std::nullopt;
}

bool Session::signedOutSince(const std::optional<quint64> &signedIn) const
{
    return signedIn && *signedIn != m_signInGeneration;
}

QCoro::Task<> Session::runServerAction(Removal removal)
{
    const QPointer<Session> self(this);
    const MailSummary first = removal.mails.first();
    const bool ready = co_await waitUntilReady(first);
    if (!self)
        co_return;
    // Work made before the sign-in it waited for belongs to that sign-in.
    if (!removal.signedIn)
        removal.signedIn = currentSignIn();
    const bool tuta = !first.isICloud();
    const Measure measure("action on server", clock());
    std::exception_ptr failure;
    if (!ready) {
        failure = std::make_exception_ptr(IMAPClient::Failure(QStringLiteral("Niet ingelogd")));
    } else {
        try {
            co_await removal.server(removal.mails);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self)
        co_return;
    const QList<Id> ids = idsOf(removal.mails);
    // The lists and the cache of a signed-out account were emptied: nothing of it comes back.
    const bool dropped = tuta && signedOutSince(removal.signedIn);

    if (!failure) {
        if (!dropped) {
            pending.removalDone(ids, now());
            if (removal.final || !tuta) {
                try {
                    co_await bodies->remove(ids);
                } catch (...) {
                    qCWarning(logSession, "remove stored mails failed: %s", qUtf8Printable(errorText(std::current_exception())));
                }
                if (!self)
                    co_return;
            }
        }
        measure.end(removal.verb + QStringLiteral(": ") + QString::number(removal.mails.size()) + QStringLiteral(" mail"));
        co_return;
    }

    measure.end(removal.verb + QStringLiteral(": failed"));
    qCWarning(logSession, "%s failed: %s", qUtf8Printable(removal.verb), qUtf8Printable(errorText(failure)));
    if (dropped)
        co_return;
    pending.removalFailed(ids);
    restore(removal.mails, removal.folder);
    for (const MailSummary &each : std::as_const(removal.mails)) {
        if (each.unread)
            adjustUnread(each, 1, removal.counted);
    }
    showNotice(removal.label + QStringLiteral(" is mislukt. De mail staat weer in de lijst."));
    reloadList(true);
}

QCoro::Task<bool> Session::waitUntilReady(MailSummary summary)
{
    const QPointer<Session> self(this);
    const bool icloud = summary.isICloud();
    const auto waiting = [&] {
        const bool tutaStarting = m_state == State::Kind::resuming || (m_state == State::Kind::starting && hasSavedSession);
        return !network->isOnline() || (!icloud && tutaStarting);
    };
    while (waiting()) {
        try {
            co_await Async::sleepFor(readyPoll, m_lifetime, clock());
        } catch (const CancelledError &) {
        }
        if (!self)
            co_return false;
    }
    co_return icloud || m_state == State::Kind::loggedIn;
}

void Session::report(const std::exception_ptr &error, const QString &action)
{
    showNotice(QStringLiteral("Mislukt: ") + message(error));
    qCWarning(logSession, "%s failed: %s", qUtf8Printable(action), qUtf8Printable(errorText(error)));
}
