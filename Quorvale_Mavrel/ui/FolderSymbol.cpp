#include "ui/FolderSymbol.h"

#include "model/SnoozeStore.h"

QString folderSymbol(const Folder &folder)
{
    if (folder.isFeed())
        return QStringLiteral("newspaper");
    switch (folder.kind) {
    case Folder::Kind::inbox:
        return QStringLiteral("tray");
    case Folder::Kind::sent:
        return QStringLiteral("paperplane");
    case Folder::Kind::trash:
        return QStringLiteral("trash");
    case Folder::Kind::archive:
        return QStringLiteral("archivebox");
    case Folder::Kind::spam:
        return QStringLiteral("xmark.bin");
    case Folder::Kind::draft:
        return QStringLiteral("doc");
    case Folder::Kind::scheduled:
        return QStringLiteral("clock");
    case Folder::Kind::custom:
        if (!folder.parent && folder.name == SnoozeStore::folderName())
            return QStringLiteral("clock");
        return QStringLiteral("folder");
    default:
        return QStringLiteral("folder");
    }
}
