#pragma once

#include <QProcess>
#include <QStringList>
#include <QVariantList>
#include <optional>

// python3-dbusmock's notification daemon on the test's session bus; it records every call.
class NotificationDaemon {
public:
    // `capabilities` replaces the daemon's default list (which has "body-markup").
    explicit NotificationDaemon(std::optional<QStringList> capabilities = std::nullopt);
    ~NotificationDaemon();

    bool isRunning() const { return m_running; }

    // The arguments of every call of `method` so far, oldest first, with D-Bus containers
    // turned into Qt values (as: QStringList, a{sv}: QVariantMap).
    QList<QVariantList> calls(const QString &method) const;
    // Waits until `method` has been called `count` times.
    bool waitForCalls(const QString &method, qsizetype count) const;
    void clearCalls() const;

    // The server's report of a click on notification `id`.
    void invokeAction(uint id, const QString &action) const;

private:
    QProcess m_process;
    bool m_running = false;
};
