/*
 * Reads and sets GIO's default application for the mailto scheme. Both functions work on the same
 * content type and name the application by its desktop file id.
 */
#include "ui/platform/DefaultMailApp.h"

#include "support/Logging.h"

// GLib names struct fields after Qt's "signals" keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace {

constexpr const char *mailtoType = "x-scheme-handler/mailto";

} // namespace

namespace DefaultMailApp {

QString desktopFileId()
{
    // The literals are joined at compile time, so MAVREL_BUNDLE_ID must be a string literal
    // itself.
    return QStringLiteral(MAVREL_BUNDLE_ID ".desktop");
}

bool isDefault(const QString &desktopFile)
{
    GAppInfo *handler = g_app_info_get_default_for_type(mailtoType, FALSE);
    if (!handler)
        return false;
    // The id belongs to `handler` and may be null, so it is tested and compared before the unref.
    const char *id = g_app_info_get_id(handler);
    const bool ours = id && QString::fromUtf8(id) == desktopFile;
    g_object_unref(handler);
    return ours;
}

bool makeDefault(const QString &desktopFile)
{
    GDesktopAppInfo *app = g_desktop_app_info_new(desktopFile.toUtf8().constData());
    if (!app) {
        qCCritical(logSession, "make default mail app failed: %s not installed", qUtf8Printable(desktopFile));
        return false;
    }
    GError *error = nullptr;
    const bool done = g_app_info_set_as_default_for_type(G_APP_INFO(app), mailtoType, &error);
    if (!done) {
        // GIO fills `error` on failure and leaves freeing it to the caller.
        qCCritical(logSession, "make default mail app failed: %s", error ? error->message : "");
        g_clear_error(&error);
    }
    // Reached on success and failure alike, since the reference from the constructor is owned
    // here.
    g_object_unref(app);
    return done;
}

} // namespace DefaultMailApp
