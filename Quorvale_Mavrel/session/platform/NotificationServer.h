#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

// The desktop's notification server (org.freedesktop.Notifications) on a D-Bus connection.
// Calls never block: answers come back through callbacks on the GUI thread.
class NotificationServer : public QObject {
    Q_OBJECT

public:
    explicit NotificationServer(QDBusConnection bus, QObject *parent = nullptr);

    struct Notification {
        uint replacesId = 0;
        QString appName;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions; // pairs of key and label
        QVariantMap hints;
        int expireTimeout = -1; // the server's default
    };

    // Asks the server once for its capabilities; `done` gets them (empty when the server cannot
    // be reached). Later calls get the same answer.
    void capabilities(std::function<void(const QStringList &)> done);

    // Posts a notification; `done` gets the server's id, or none when it refused or is missing.
    void notify(const Notification &notification, std::function<void(std::optional<uint>)> done);

    void close(uint id);

    // The server reads the body as markup when it lists "body-markup": text meant verbatim has
    // its &, < and > escaped there.
    static QString escapeMarkup(const QString &text);

signals:
    // Broadcast by the server for every application's notifications.
    void actionInvoked(uint id, const QString &action);
    void closed(uint id);

private slots:
    void onActionInvoked(uint id, const QString &action);
    void onClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    std::optional<QStringList> m_capabilities;
    QList<std::function<void(const QStringList &)>> m_waitingForCapabilities;
    bool m_askedForCapabilities = false;
};
