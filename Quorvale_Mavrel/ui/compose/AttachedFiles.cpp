#include "ui/compose/AttachedFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace AttachedFiles {

namespace {

constexpr qint64 chunk = 1 << 20;

bool copyBytes(QFile &from, QFile &to)
{
    QByteArray buffer;
    while (!from.atEnd()) {
        buffer = from.read(chunk);
        if (buffer.isEmpty() && from.error() != QFile::NoError)
            return false;
        if (to.write(buffer) != buffer.size())
            return false;
    }
    return from.error() == QFile::NoError && to.flush();
}

} // namespace

std::optional<QUrl> copy(const QString &file, const QString &root)
{
    const QFileInfo source(file);
    if (!source.isFile())
        return std::nullopt;
    const QString folder = QDir(root).filePath(QStringLiteral("Mavrel-out-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // The mode goes to the creating call itself: set afterwards, the folder would be open to
    // others for a moment.
    if (!QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return std::nullopt;
    QFile from(source.absoluteFilePath());
    if (!from.open(QIODevice::ReadOnly))
        return std::nullopt;
    QFile to(QDir(folder).filePath(source.fileName()));
    if (!to.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        return std::nullopt;
    if (!copyBytes(from, to)) {
        to.remove();
        return std::nullopt;
    }
    to.close();
    return QUrl::fromLocalFile(to.fileName());
}

} // namespace AttachedFiles
