#include "platform/LauncherBadge.h"
#include "support/RunTask.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>
#include <gtest/gtest.h>

// The launcher count as docks receive it: Unity's LauncherEntry "Update" signal on the test's
// private session bus.

namespace {

class LauncherEntryListener : public QObject {
    Q_OBJECT

public:
    struct Update {
        QString appUri;
        QVariantMap properties;
    };

    explicit LauncherEntryListener(QDBusConnection bus)
    {
        connected = bus.connect(QString(), QString(), LauncherBadge::interface, QStringLiteral("Update"), this,
            SLOT(update(QString, QVariantMap)));
    }

    bool connected = false;
    QList<Update> updates;

public slots:
    void update(const QString &appUri, const QVariantMap &properties) { updates.append({appUri, properties}); }
};

TEST(LauncherBadgeTest, TellsTheCountOrHidesIt)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    LauncherEntryListener listener(bus);
    ASSERT_TRUE(listener.connected);
    LauncherBadge badge(bus, QStringLiteral("nl.quorvale.mavrel.desktop"));

    badge.setLabel(QStringLiteral("7"));
    ASSERT_TRUE(waitUntil([&] { return listener.updates.size() == 1; }));
    EXPECT_EQ(listener.updates.at(0).appUri, QStringLiteral("application://nl.quorvale.mavrel.desktop"));
    EXPECT_EQ(listener.updates.at(0).properties.value(QStringLiteral("count")).metaType(), QMetaType::fromType<qlonglong>());
    EXPECT_EQ(listener.updates.at(0).properties.value(QStringLiteral("count")).toLongLong(), 7);
    EXPECT_EQ(listener.updates.at(0).properties.value(QStringLiteral("count-visible")), QVariant(true));

    badge.setLabel(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return listener.updates.size() == 2; }));
    EXPECT_EQ(listener.updates.at(1).properties.value(QStringLiteral("count")).toLongLong(), 0);
    EXPECT_EQ(listener.updates.at(1).properties.value(QStringLiteral("count-visible")), QVariant(false));
}

} // namespace

#include "LauncherBadgeTest.moc"
