#include "icloud/ICloudWatcher.h"

#include "async/Sleep.h"
#include "async/Spawn.h"
#include "icloud/ICloudServer.h"

#include <algorithm>

ICloudWatcher::ICloudWatcher(QString user, QString password, QString host, quint16 port, bool tls)
    : ICloudWatcher(std::move(user), std::move(password), std::move(host), port, tls, Options())
{
}

ICloudWatcher::ICloudWatcher(QString user, QString password, QString host, quint16 port, bool tls, Options options)
    : m_config{std::move(user), std::move(password), std::move(host), port, tls, std::move(options)}
{
}

void ICloudWatcher::start(std::function<void()> onChange)
{
    stop();
    const CancelToken token;
    m_task = token;
    // The loop gets copies of everything: the watcher may be gone while it runs.
    Async::spawn([config = m_config, token, onChange = std::move(onChange)] {
        return watchLoop(config, token, onChange);
    }, nullptr, logICloud);
}

void ICloudWatcher::stop()
{
    if (m_task)
        m_task->cancel();
    m_task.reset();
}

QCoro::Task<> ICloudWatcher::watchLoop(Config config, CancelToken token, std::function<void()> onChange)
{
    const Options &options = config.options;
    Clock::Duration delay = options.firstPause;
    while (!token.isCancelled()) {
        const auto client = ICloudServer::makeClient(config.host, config.port, config.tls, options.caCertificates);
        std::optional<quint64> closeOnCancel;
        bool refused = false;
        try {
            co_await client->connect();
            co_await client->login(config.user, config.password);
            co_await client->select(QStringLiteral("INBOX"));
            delay = options.firstPause;
            // A cancel while IDLE waits closes the connection, which ends the wait at once.
            const std::weak_ptr<IMAPClient> weakClient = client;
            closeOnCancel = token.onCancel([weakClient] {
                if (const auto client = weakClient.lock())
                    QMetaObject::invokeMethod(client.get(), &IMAPClient::disconnect, Qt::QueuedConnection);
            });
            for (;;) {
                if (token.isCancelled()) {
                    token.removeCallback(*closeOnCancel);
                    client->disconnect();
                    co_return;
                }
                const bool changed = co_await client->idle(options.idlePeriod);
                if (changed && !token.isCancelled())
                    onChange();
            }
        } catch (const IMAPClient::Failure &failure) {
            refused = failure.fromServer;
        } catch (...) {
        }
        if (closeOnCancel)
            token.removeCallback(*closeOnCancel);
        client->disconnect();
        try {
            co_await Async::sleepFor(refused ? options.refusedPause : delay, token, *options.clock);
        } catch (const CancelledError &) {
            co_return;
        }
        delay = std::min(delay * 2, options.longestPause);
    }
}
