#include "platform/NotificationServer.h"

#include "support/Logging.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

NotificationServer::NotificationServer(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus))
{
    m_bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

void NotificationServer::capabilities(std::function<void(const QStringList &)> done)
{
    if (m_capabilities) {
        done(*m_capabilities);
        return;
    }
    m_waitingForCapabilities.append(std::move(done));
    if (m_askedForCapabilities)
        return;
    m_askedForCapabilities = true;
    auto call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        QDBusPendingReply<QStringList> reply = *finished;
        if (reply.isError())
            qCWarning(logSession, "notification capabilities failed: %s", qUtf8Printable(reply.error().message()));
        m_capabilities = reply.isError() ? QStringList() : reply.value();
        const auto waiting = std::exchange(m_waitingForCapabilities, {});
        for (const auto &callback : waiting)
            callback(*m_capabilities);
    });
}

void NotificationServer::notify(const Notification &notification, std::function<void(std::optional<uint>)> done)
{
    auto call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    call << notification.appName << notification.replacesId << notification.appIcon << notification.summary
         << notification.body << notification.actions << notification.hints << notification.expireTimeout;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [done = std::move(done)](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        QDBusPendingReply<uint> reply = *finished;
        if (reply.isError()) {
            qCWarning(logSession, "notify failed: %s", qUtf8Printable(reply.error().message()));
            done(std::nullopt);
            return;
        }
        done(reply.value());
    });
}

void NotificationServer::close(uint id)
{
    auto call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("CloseNotification"));
    call << id;
    m_bus.asyncCall(call);
}

QString NotificationServer::escapeMarkup(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': escaped += QStringLiteral("&amp;"); break;
        case '<': escaped += QStringLiteral("&lt;"); break;
        case '>': escaped += QStringLiteral("&gt;"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

void NotificationServer::onActionInvoked(uint id, const QString &action)
{
    emit actionInvoked(id, action);
}

void NotificationServer::onClosed(uint id, uint)
{
    emit closed(id);
}
