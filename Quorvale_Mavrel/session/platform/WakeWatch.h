#pragma once

#include <QDBusConnection>
#include <QObject>

// Reports the machine waking from a suspend: logind's PrepareForSleep(false) on the system bus.
class WakeWatch : public QObject {
    Q_OBJECT

public:
    // Listens on `bus` (the system bus in production, a private one in tests).
    explicit WakeWatch(QDBusConnection bus, QObject *parent = nullptr);

signals:
    void woke();

private slots:
    void prepareForSleep(bool sleeping);
};
