#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QUrl>

// One running Mavrel per desktop session: the first start owns the session-bus name of the
// bundle identifier and answers org.freedesktop.Application; a later start hands its URLs to the
// first one and ends before it opens any of the shared files (cache, bodies, web profile).
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role {
        first,      // this process runs the application and answers later starts
        handedOver, // another instance took the URLs (or was activated); this one ends
        alone,      // no session bus: each start runs by itself
        unreachable // the name is held but its owner did not answer; this one must not run
    };

    explicit SingleInstance(QObject *parent = nullptr);

    // Claims the name on the session bus, or hands `urls` over to the instance holding it
    // (Open with the URLs, Activate when there are none). `bus` is for tests.
    Role claim(const QList<QUrl> &urls);
    Role claim(const QList<QUrl> &urls, QDBusConnection bus);

    static QString serviceName();
    static QString objectPath(); // "/nl/quorvale/mavrel"

signals:
    // A later start asked for the window; `urls` is empty for a plain activation.
    void activated(const QList<QUrl> &urls);
};
