#pragma once

#include "async/CancelToken.h"
#include "async/Clock.h"

#include <QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

// Tells its owner when an account's inbox changes: its own connection waits in IDLE on INBOX and
// calls onChange after every period that saw a change. It reconnects by itself after any
// failure, pausing longer each time, and reports nothing else. onChange runs on the loop's
// task; the owner hops to wherever it needs to be. Destroying a watcher does not end its loop:
// call stop() first.
class ICloudWatcher {
public:
    struct Options {
        QList<QSslCertificate> caCertificates; // trusted besides the system's
        Clock::Duration firstPause = std::chrono::seconds(15); // after a failure; doubles each time
        Clock::Duration longestPause = std::chrono::seconds(300);
        Clock::Duration refusedPause = std::chrono::seconds(600); // when the server refused us
        Clock::Duration idlePeriod = std::chrono::seconds(1500);
        Clock *clock = &Clock::system();
    };

    ICloudWatcher(QString user, QString password, QString host, quint16 port, bool tls);
    ICloudWatcher(QString user, QString password, QString host, quint16 port, bool tls, Options options);

    const QString &host() const { return m_config.host; }
    quint16 port() const { return m_config.port; }
    bool tls() const { return m_config.tls; }

    // Replaces a running loop (without waiting for it to end) by a new one.
    void start(std::function<void()> onChange);
    // Ends the loop soon: at once while it waits in IDLE or pauses.
    void stop();

private:
    struct Config {
        QString user;
        QString password;
        QString host;
        quint16 port;
        bool tls;
        Options options;
    };

    static QCoro::Task<> watchLoop(Config config, CancelToken token, std::function<void()> onChange);

    Config m_config;
    std::optional<CancelToken> m_task;
};
