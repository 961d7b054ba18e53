#pragma once

#include <QWidget>

class QModelIndex;
class QTreeView;
class Session;
class SidebarModel;

// The folder column: the unified rows and one collapsible section per account over the
// sidebar model, "Tuta verbinden…" under it while Tuta is not signed in. Choosing a folder row
// selects that folder in the session; the folded sections and open "Meer" groups are kept in
// the settings.
class Sidebar : public QWidget {
    Q_OBJECT

public:
    explicit Sidebar(Session &session, QWidget *parent = nullptr);

    QTreeView *tree() const { return m_tree; }
    SidebarModel *sidebarModel() const { return m_model; }
    QWidget *connectingStatus() const { return m_connecting; }

private:
    void restore();
    void showSelectedFolder();
    void chosen(const QModelIndex &index);
    void expansionChanged(const QModelIndex &index, bool expanded);
    void updateConnecting();

    Session &m_session;
    SidebarModel *m_model;
    QTreeView *m_tree;
    QWidget *m_connecting;
    bool m_syncing = false;
};
