#pragma once

#include "model/MailAttachment.h"
#include "model/MailSummary.h"

#include <QCalendar>
#include <QTimeZone>
#include <QUrl>
#include <functional>

// File names for attachments saved into the user's Nextcloud folder.
namespace ArchiveName {

// "2025-03-07 Anna – offerte.pdf": the mail's day in the given calendar and time zone, the sender
// and the attachment's name ("bijlage" when it has none), both made safe for a file name.
QString fileName(const MailAttachment &attachment, const MailSummary &mail, const QCalendar &calendar, const QTimeZone &timeZone);

// The file itself when it is free, else the first free "name 2.ext", "name 3.ext", ….
QUrl unique(const QUrl &file, const std::function<bool(const QUrl &)> &exists);

// Path separators, characters that file systems refuse and control and format characters become
// spaces; white space at the ends is trimmed.
QString sanitized(const QString &text);

} // namespace ArchiveName
