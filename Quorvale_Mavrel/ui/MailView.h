#pragma once

#include "model/Folder.h"
#include "model/Id.h"

#include <QWidget>
#include <optional>

class Confirmations;
class DetailColumn;
class MailListColumn;
class MailListView;
class MailSheets;
class NoticeOverlay;
class QAction;
class QSplitter;
class QToolBar;
class Session;
class Sidebar;

// The main window's content while the session shows mail: the toolbar over three columns
// (folders, list, opened mail), the two questions, the three sheets and the notice. A new
// folder loads its list; a new single selection opens that mail.
class MailView : public QWidget {
    Q_OBJECT

public:
    explicit MailView(Session &session, QWidget *parent = nullptr);

    QToolBar *toolbar() const { return m_toolbar; }
    QSplitter *splitter() const { return m_splitter; }
    // Where the search field goes.
    QWidget *searchSlot() const { return m_searchSlot; }
    Sidebar *sidebar() const { return m_sidebar; }
    MailListColumn *listColumn() const { return m_listColumn; }
    MailListView *list() const;
    DetailColumn *detail() const { return m_detail; }
    Confirmations *confirmations() const { return m_confirmations; }
    MailSheets *sheets() const { return m_sheets; }
    NoticeOverlay *notices() const { return m_notices; }

    // The toolbar's action titled `title`, for the window's tests and accessibility.
    QAction *toolbarAction(const QString &title) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildToolbar();
    void updateToolbar();
    void folderChanged();
    void selectionChanged();

    Session &m_session;
    QToolBar *m_toolbar;
    QWidget *m_searchSlot;
    QSplitter *m_splitter;
    Sidebar *m_sidebar;
    MailListColumn *m_listColumn;
    DetailColumn *m_detail;
    Confirmations *m_confirmations;
    MailSheets *m_sheets;
    NoticeOverlay *m_notices;
    std::optional<Folder> m_shownFolder;
    std::optional<Id> m_singleSelection;
};
