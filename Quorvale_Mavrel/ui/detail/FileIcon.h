#pragma once

#include <QIcon>
#include <QString>

// The icon of a file type from the desktop's theme, for a MIME type from outside; an empty or
// unknown type counts as generic data (application/octet-stream).
namespace FileIcon {

QString mimeName(const QString &mimeType);
QIcon forMimeType(const QString &mimeType);

} // namespace FileIcon
