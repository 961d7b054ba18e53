#include "platform/UrlOpener.h"

#include <QDesktopServices>

// GLib names struct fields after Qt's "signals" keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace UrlOpener {

bool hasHandler(const QUrl &url)
{
    const QByteArray scheme = url.scheme().toLower().toUtf8();
    if (scheme.isEmpty())
        return false;
    if (scheme == "file")
        return true; // files open by their content type, not by a scheme handler
    GAppInfo *handler = g_app_info_get_default_for_uri_scheme(scheme.constData());
    if (!handler)
        return false;
    g_object_unref(handler);
    return true;
}

bool open(const QUrl &url)
{
    return hasHandler(url) && QDesktopServices::openUrl(url);
}

} // namespace UrlOpener
