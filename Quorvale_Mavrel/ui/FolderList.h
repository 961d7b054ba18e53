#pragma once

#include "model/Folder.h"

#include <QListWidget>

class Session;

// The folder column until the full sidebar arrives: the unified inbox, the Tuta folders and
// each iCloud account's folders, one line each; choosing one selects it in the session.
class FolderList : public QListWidget {
    Q_OBJECT

public:
    explicit FolderList(Session &session, QWidget *parent = nullptr);

private:
    void rebuild();
    void showSelectedFolder();

    Session &m_session;
    QList<Folder> m_folders; // by row
    bool m_syncing = false;
};
