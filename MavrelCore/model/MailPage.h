#pragma once

#include <QString>

// The HTML document in which a mail body is shown. Its content security policy lets nothing run
// or submit and loads only inline styles, data fonts and data images and media, plus HTTPS
// images and media when the user allows remote content.
namespace MailPage {

QString csp(bool allowRemoteContent);

// The body goes in unchanged; the policy, not escaping, keeps it harmless.
QString html(const QString &body, bool allowRemoteContent, bool reading);

} // namespace MailPage
