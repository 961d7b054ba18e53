#include "ui/detail/FileIcon.h"

#include "ui/Icons.h"

#include <QMimeDatabase>

namespace FileIcon {

QString mimeName(const QString &mimeType)
{
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType.trimmed().toLower());
    return type.isValid() && !type.isDefault() ? type.name() : QStringLiteral("application/octet-stream");
}

QIcon forMimeType(const QString &mimeType)
{
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeName(mimeType));
    const QIcon generic = QIcon::fromTheme(type.genericIconName(), Icons::symbol(QStringLiteral("doc")));
    return QIcon::fromTheme(type.iconName(), generic);
}

} // namespace FileIcon
