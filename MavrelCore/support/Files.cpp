#include "support/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace Files {

void writeAtomically(const QString &path, const QByteArray &data, Access access)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw Error(QStringLiteral("map kon niet gemaakt worden: ") + info.absolutePath());

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("bestand kon niet geopend worden: ") + file.errorString());
    if (access == Access::Private && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw Error(QStringLiteral("rechten konden niet gezet worden: ") + path);
    if (file.write(data) != data.size() || !file.commit())
        throw Error(QStringLiteral("bestand kon niet geschreven worden: ") + file.errorString());
}

} // namespace Files
