#pragma once

#include <QUrl>

// Hands URLs to the desktop. The desktop's own opener cannot tell that nothing handles a scheme,
// so a scheme is opened only when GIO names a default application for it.
namespace UrlOpener {

// Whether an application is registered for the URL's scheme ("x-scheme-handler/<scheme>").
bool hasHandler(const QUrl &url);

// Opens the URL; false when no application handles its scheme or the desktop refused it.
bool open(const QUrl &url);

} // namespace UrlOpener
