#include "NotificationDaemon.h"

#include "support/RunTask.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

QVariant unwrap(const QVariant &value)
{
    if (value.canConvert<QDBusVariant>())
        return unwrap(value.value<QDBusVariant>().variant());
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return value;
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentSignature() == QLatin1String("as"))
        return qdbus_cast<QStringList>(argument);
    if (argument.currentSignature() == QLatin1String("a{sv}")) {
        QVariantMap map = qdbus_cast<QVariantMap>(argument);
        for (auto it = map.begin(); it != map.end(); ++it)
            *it = unwrap(*it);
        return map;
    }
    return value;
}

QDBusMessage mockCall(const QString &method, const QVariantList &arguments = {})
{
    auto call = QDBusMessage::createMethodCall(service, path, mockInterface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

} // namespace

NotificationDaemon::NotificationDaemon(std::optional<QStringList> capabilities)
{
    QStringList arguments{QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"), QStringLiteral("notification_daemon")};
    if (capabilities)
        arguments << QStringLiteral("-p")
                  << QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("capabilities"), capabilities->join(QLatin1Char(' '))}})
                                           .toJson(QJsonDocument::Compact));
    // Debian's own interpreter, where python3-dbusmock is installed.
    m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
    m_running = m_process.waitForStarted()
        && waitUntil([] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(service).value(); });
}

NotificationDaemon::~NotificationDaemon()
{
    m_process.terminate();
    m_process.waitForFinished(5000);
}

QList<QVariantList> NotificationDaemon::calls(const QString &method) const
{
    const QDBusMessage reply = mockCall(QStringLiteral("GetMethodCalls"), {method});
    QList<QVariantList> calls;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return calls;
    const auto all = reply.arguments().first().value<QDBusArgument>();
    all.beginArray();
    while (!all.atEnd()) {
        qulonglong time = 0;
        QVariantList arguments;
        all.beginStructure();
        all >> time >> arguments;
        all.endStructure();
        for (QVariant &argument : arguments)
            argument = unwrap(argument);
        calls.append(arguments);
    }
    all.endArray();
    return calls;
}

bool NotificationDaemon::waitForCalls(const QString &method, qsizetype count) const
{
    return waitUntil([&] { return calls(method).size() >= count; });
}

void NotificationDaemon::clearCalls() const
{
    mockCall(QStringLiteral("ClearCalls"));
}

void NotificationDaemon::invokeAction(uint id, const QString &action) const
{
    mockCall(QStringLiteral("EmitSignal"), {QString(), QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                                            QVariant::fromValue(QVariantList{id, action})});
}
