#include "platform/LauncherBadge.h"

#include <QDBusMessage>
#include <QVariantMap>

const QString LauncherBadge::interface = QStringLiteral("com.canonical.Unity.LauncherEntry");
const QString LauncherBadge::path = QStringLiteral("/nl/quorvale/mavrel/LauncherEntry");

LauncherBadge::LauncherBadge(QDBusConnection bus, QString desktopFileId) : m_bus(std::move(bus)), m_desktopFileId(std::move(desktopFileId)) {}

QString LauncherBadge::appUri() const
{
    return QStringLiteral("application://") + m_desktopFileId;
}

void LauncherBadge::setLabel(const std::optional<QString> &label)
{
    // The protocol carries a number, not a text; a label that is no number hides the count.
    bool isNumber = false;
    const qint64 count = label ? label->toLongLong(&isNumber) : 0;
    QVariantMap properties;
    properties.insert(QStringLiteral("count"), QVariant::fromValue<qint64>(isNumber ? count : 0));
    properties.insert(QStringLiteral("count-visible"), isNumber);
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, QStringLiteral("Update"));
    signal << appUri() << properties;
    m_bus.send(signal);
}
