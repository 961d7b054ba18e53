#pragma once

#include "platform/Badge.h"

#include <QDBusConnection>
#include <QString>

// The count on the launcher icon, told to docks and panels that follow Unity's LauncherEntry
// protocol (GNOME's Dash to Dock, KDE Plasma, Plank): an "Update" signal naming the program by
// its desktop file. Nothing listens back, so a desktop without such a dock simply shows nothing.
class LauncherBadge : public Badge {
public:
    static const QString interface; // "com.canonical.Unity.LauncherEntry"
    static const QString path;

    // `desktopFileId` is the installed desktop file's name, e.g. "nl.quorvale.mavrel.desktop".
    LauncherBadge(QDBusConnection bus, QString desktopFileId);

    void setLabel(const std::optional<QString> &label) override;

    // "application://" + the desktop file id.
    QString appUri() const;

private:
    QDBusConnection m_bus;
    QString m_desktopFileId;
};
