#pragma once

#include "model/MailSummary.h"

#include <QUrl>
#include <optional>

// The URL that asks the Things application to add a task for a mail.
namespace ThingsTask {

// "things:///add" with the title, the notes ("Van: " + sender, then the mail's link) and the
// quick-entry window shown.
std::optional<QUrl> url(const MailSummary &mail, const std::optional<QUrl> &link);

} // namespace ThingsTask
