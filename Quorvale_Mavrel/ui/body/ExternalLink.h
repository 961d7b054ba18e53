#pragma once

#include <QUrl>

// Hands a link from a mail to the desktop: http and https to the browser, mailto to the mail
// application. Any other scheme (file:, smb:, a custom handler) is logged and ignored, since
// the link comes from an untrusted body. Whether the link was handed on.
bool openExternalLink(const QUrl &url);
