#include "ui/platform/SingleInstance.h"

#include "support/Logging.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace {

const QString applicationInterface = QStringLiteral("org.freedesktop.Application");
constexpr int handOverTimeoutMs = 10000;

} // namespace

// The exported org.freedesktop.Application interface of the first instance.
class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit ApplicationAdaptor(SingleInstance *owner) : QDBusAbstractAdaptor(owner), m_owner(owner) {}

public slots:
    void Activate(const QVariantMap &) { emit m_owner->activated({}); }

    void Open(const QStringList &uris, const QVariantMap &)
    {
        QList<QUrl> urls;
        for (const QString &uri : uris)
            urls.append(QUrl(uri));
        emit m_owner->activated(urls);
    }

    void ActivateAction(const QString &, const QVariantList &, const QVariantMap &) { emit m_owner->activated({}); }

private:
    SingleInstance *m_owner;
};

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

QString SingleInstance::serviceName()
{
    return QStringLiteral(MAVREL_BUNDLE_ID);
}

QString SingleInstance::objectPath()
{
    return QLatin1Char('/') + serviceName().replace(QLatin1Char('.'), QLatin1Char('/')).replace(QLatin1Char('-'), QLatin1Char('_'));
}

SingleInstance::Role SingleInstance::claim(const QList<QUrl> &urls)
{
    return claim(urls, QDBusConnection::sessionBus());
}

SingleInstance::Role SingleInstance::claim(const QList<QUrl> &urls, QDBusConnection bus)
{
    if (!bus.isConnected() || !bus.interface()) {
        qCInfo(logSession, "no session bus, running alone");
        return Role::alone;
    }
    // The object goes up before the name, so a start that finds the name finds the object too.
    new ApplicationAdaptor(this);
    if (!bus.registerObject(objectPath(), this)) {
        qCWarning(logSession, "single instance failed: %s", qUtf8Printable(bus.lastError().message()));
        return Role::alone;
    }
    const auto registered = bus.interface()->registerService(serviceName(), QDBusConnectionInterface::DontQueueService,
                                                             QDBusConnectionInterface::DontAllowReplacement);
    if (registered.isValid() && registered.value() == QDBusConnectionInterface::ServiceRegistered)
        return Role::first;
    bus.unregisterObject(objectPath());

    QStringList uris;
    for (const QUrl &url : urls)
        uris.append(url.toString(QUrl::FullyEncoded));
    auto call = QDBusMessage::createMethodCall(serviceName(), objectPath(), applicationInterface,
                                               uris.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
    if (!uris.isEmpty())
        call << uris;
    call << QVariantMap();
    const QDBusMessage reply = bus.call(call, QDBus::Block, handOverTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCWarning(logSession, "hand over failed: %s", qUtf8Printable(reply.errorMessage()));
        return Role::unreachable;
    }
    return Role::handedOver;
}

#include "SingleInstance.moc"
