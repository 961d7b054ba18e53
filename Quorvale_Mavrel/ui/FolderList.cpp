#include "ui/FolderList.h"

#include "session/Session.h"

FolderList::FolderList(Session &session, QWidget *parent) : QListWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("folders"));
    setAccessibleName(QStringLiteral("Mappen"));
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("QListView::item { padding: 3px 8px; }"));
    connect(&m_session, &Session::foldersChanged, this, &FolderList::rebuild);
    connect(&m_session, &Session::icloudFoldersChanged, this, &FolderList::rebuild);
    connect(&m_session, &Session::selectedFolderChanged, this, &FolderList::showSelectedFolder);
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_syncing && row >= 0 && row < m_folders.size())
            m_session.selectFolder(m_folders.at(row));
    });
    rebuild();
}

void FolderList::rebuild()
{
    m_folders.clear();
    if (!m_session.folders().isEmpty() || !m_session.icloudFolders().isEmpty())
        m_folders.append(Folder::unifiedInbox());
    m_folders.append(m_session.folders());
    for (const auto &account : m_session.icloudAccounts())
        m_folders.append(m_session.icloudFolders().value(account->user()));
    m_syncing = true;
    clear();
    for (const Folder &folder : m_folders)
        addItem(folder.displayName());
    m_syncing = false;
    showSelectedFolder();
}

void FolderList::showSelectedFolder()
{
    const auto &selected = m_session.selectedFolder();
    const auto row = selected ? m_folders.indexOf(*selected) : -1;
    m_syncing = true;
    setCurrentRow(int(row));
    m_syncing = false;
}
